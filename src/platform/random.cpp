/*
 * Both the shared atomic state and TRandomGenerator's own state use the same multiply-add step and
 * the same scalings, to 0..n-1 and to [0, 1), so equal states give equal draws. Each draw returns
 * a value of the new state.
 */
#include "random.h"

#include <atomic>

namespace corvane::platform {
namespace {

std::atomic<std::uint32_t> gState{0};

constexpr std::uint32_t Next(std::uint32_t state) { return state * 134775813u + 1u; }
std::uint32_t Scale(std::uint32_t state, std::uint32_t n) {
  // State 2^31 with n = 10 gives 5.
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(state) * n) >> 32);
}
double Unit(std::uint32_t state) { return static_cast<double>(state) * (1.0 / 4294967296.0); }

std::uint32_t Advance() {
  std::uint32_t old = gState.load(std::memory_order_relaxed);
  std::uint32_t next;
  do {
    next = Next(old);
  } while (!gState.compare_exchange_weak(old, next, std::memory_order_relaxed));
  return next;
}

}  // namespace

std::uint32_t Random(std::uint32_t n) { return Scale(Advance(), n); }

double RandomReal() { return Unit(Advance()); }

std::uint32_t TRandomGenerator::Random(std::uint32_t n) {
  state_ = Next(state_);
  return Scale(state_, n);
}

double TRandomGenerator::RandomReal() {
  state_ = Next(state_);
  return Unit(state_);
}

std::uint32_t RandomState() { return gState.load(std::memory_order_relaxed); }

void SetRandomState(std::uint32_t state) { gState.store(state, std::memory_order_relaxed); }

}  // namespace corvane::platform
