/*
 * Maps range parameters to frequencies and names the note nearest a frequency by folding it into
 * the octave from 440 to 880 Hz.
 */
#include "pitch_range.h"

#include <array>
#include <cmath>

#include "platform/float_convert.h"

namespace corvane {

float TrackLowFrequency(float aValue) {
  return static_cast<float>(65.4L * std::exp2(3.0L * aValue));
}

float TrackHighFrequency(float aLow, float aValue) {
  return static_cast<float>(aLow * std::exp2(3.0L * aValue + 1.0L));
}

std::string NoteName(float aFrequency) {
  static constexpr std::array<const char*, 13> kSteps = {"A", "Bb", "B",  "C", "C#", "D", "Eb",
                                                         "E", "F",  "F#", "G", "Ab", "A"};
  // A value that is not finite would never leave the octave loops below.
  if (!std::isfinite(aFrequency) || !platform::TryRoundToInt64(aFrequency)) return "?";
  double f = aFrequency;
  if (f < 1e-9) return "0";
  int octave = 0;
  // Folds f into [440, 880), counting octaves from A4: 65.4 Hz doubles three times to 523.2,
  // octave -3.
  while (f < 440.0) {
    f *= 2.0;
    --octave;
  }
  while (f >= 880.0) {
    f /= 2.0;
    ++octave;
  }
  const std::int32_t step = platform::RoundToInt(12.0 * std::log2(f / 440.0));
  // Octave numbers change at C, so steps 3 to 12 count one higher: 523.2 Hz is step 3, "C2"; 870
  // Hz rounds to step 12, "A5".
  if (step >= 3) ++octave;
  if (step < 0 || step > 12) return "?";
  return std::string(kSteps[static_cast<std::size_t>(step)]) + std::to_string(octave + 4);
}

}  // namespace corvane
