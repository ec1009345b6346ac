// The process-wide pseudo-random generator shared by the lifter's silence
// floor and the skinned controls' textures. 32-bit state, 0 at load, never
// reseeded; each draw advances state := state * 134775813 + 1 (mod 2^32).
// Every pattern therefore depends on the order of all earlier draws.
// TRandomGenerator follows the same rule with a state of its own, for
// pictures that must not take numbers from the shared sequence.
#pragma once

#include <cstdint>

namespace corvane::platform {

// A whole number in 0..n-1: the high 32 bits of state * n (0 for n = 0).
// Any thread: one atomic compare-and-swap per draw, so no draw is lost or
// repeated when the audio and the window thread draw at once.
std::uint32_t Random(std::uint32_t n);

// A real number in [0, 1): state * 2^-32. Any thread, as above.
double RandomReal();

// The current state, and a way to set it (tests, and pictures that must be
// reproducible). Any thread.
std::uint32_t RandomState();
void SetRandomState(std::uint32_t state);

// A private generator with the process-wide one's rule: from the same state
// it draws the same numbers. Only the thread that owns it may call it; it
// is not for sharing.
class TRandomGenerator {
 public:
  explicit TRandomGenerator(std::uint32_t seed) : state_(seed) {}

  // A whole number in 0..n-1: the high 32 bits of state * n.
  std::uint32_t Random(std::uint32_t n);
  // A real number in [0, 1): state * 2^-32.
  double RandomReal();
  std::uint32_t State() const { return state_; }

 private:
  std::uint32_t state_;
};

}  // namespace corvane::platform
