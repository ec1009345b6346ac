#include "random.h"

#include <atomic>

namespace corvane::platform {
namespace {

std::atomic<std::uint32_t> gState{0};

std::uint32_t Advance() {
  std::uint32_t old = gState.load(std::memory_order_relaxed);
  std::uint32_t next;
  do {
    next = old * 134775813u + 1u;
  } while (!gState.compare_exchange_weak(old, next, std::memory_order_relaxed));
  return next;
}

}  // namespace

std::uint32_t Random(std::uint32_t n) {
  const std::uint64_t state = Advance();
  return static_cast<std::uint32_t>((state * n) >> 32);
}

double RandomReal() { return static_cast<double>(Advance()) * (1.0 / 4294967296.0); }

std::uint32_t RandomState() { return gState.load(std::memory_order_relaxed); }

void SetRandomState(std::uint32_t state) { gState.store(state, std::memory_order_relaxed); }

}  // namespace corvane::platform
