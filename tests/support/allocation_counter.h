// Counting replacement of the global operator new for this test program:
// every allocation is counted, and allocations from a chosen size on can be
// made to fail.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvane::alloc_probe {

// Allocations made through operator new so far (any thread).
std::uint64_t AllocationCount();

// While alive, allocations of at least `bytes` fail (bad_alloc, or null
// for the nothrow forms).
class FailAllocationsFrom {
 public:
  explicit FailAllocationsFrom(std::size_t bytes);
  ~FailAllocationsFrom();
  FailAllocationsFrom(const FailAllocationsFrom&) = delete;
  FailAllocationsFrom& operator=(const FailAllocationsFrom&) = delete;
};

}  // namespace corvane::alloc_probe
