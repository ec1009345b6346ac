// Allocation failures injected into array allocations: a container that
// fails to grow must stay as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "engine/smart_buffer.h"

namespace {
thread_local int gFailAfter = -1;  // array allocations to allow before failing; -1 never
}

void* operator new[](std::size_t size) {
  if (gFailAfter == 0) {
    gFailAfter = -1;
    throw std::bad_alloc();
  }
  if (gFailAfter > 0) --gFailAfter;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

using corvane::tSmartBuffer;

TEST(AllocationFailure, FailedGrowthLeavesTheBufferAsItWas) {
  for (int failAt : {0, 1}) {  // the left array fails, or the right one
    tSmartBuffer b(true, 8);
    b.SetLength(8);
    for (int i = 0; i < 8; ++i) {
      b.Left()[i] = float(i + 1);
      b.Right()[i] = -float(i + 1);
    }
    gFailAfter = failAt;
    EXPECT_THROW(b.EnsureCapacity(1000), std::bad_alloc);
    gFailAfter = -1;
    EXPECT_EQ(b.Capacity(), 8);
    EXPECT_EQ(b.Length(), 8);
    EXPECT_EQ(b.Left()[7], 8.0f);
    EXPECT_EQ(b.Right()[7], -8.0f);
    b.EnsureCapacity(1000);  // and it still grows afterwards
    EXPECT_EQ(b.Capacity(), 1000);
  }
}
