/*
 * Replaces the global operator new and delete forms with malloc and free, counting each request in
 * a relaxed atomic and refusing any request of at least the threshold gFailFrom.
 * FailAllocationsFrom sets that threshold while alive, and its destructor resets it to SIZE_MAX,
 * which no request reaches.
 */
#include "support/allocation_counter.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::uint64_t> gAllocations{0};
std::atomic<std::size_t> gFailFrom{SIZE_MAX};

void* Allocate(std::size_t size) {
  // Counted before the threshold check, so refused requests are counted as well.
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (size >= gFailFrom.load(std::memory_order_relaxed)) return nullptr;
  // malloc(0) may return null, which would read as a failure, so one byte is asked for instead.
  return std::malloc(size == 0 ? 1 : size);
}

void* AllocateOrThrow(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}

}  // namespace

namespace corvane::alloc_probe {

std::uint64_t AllocationCount() { return gAllocations.load(std::memory_order_relaxed); }

FailAllocationsFrom::FailAllocationsFrom(std::size_t bytes) { gFailFrom = bytes; }
FailAllocationsFrom::~FailAllocationsFrom() { gFailFrom = SIZE_MAX; }

}  // namespace corvane::alloc_probe

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
