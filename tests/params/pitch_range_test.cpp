// The tracked pitch range in hertz and the note names of the read-out.
#include <gtest/gtest.h>

#include <limits>

#include "params/pitch_range.h"

using namespace corvane;

namespace {
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
}  // namespace

TEST(PitchRange, MapsTheTwoParametersToHertz) {
  struct Case {
    float low, range, lowHz, highHz;
  };
  // Low frequency is 65.4 Hz times 8 to the power of the TrackLow value: 0.5 gives 65.4 × √8 ≈
  // 184.98 Hz. The span is 1 + 3 × TrackRange octaves: 0.25 gives 1.75 octaves, so 184.98 × 2^1.75
  // ≈ 622.19 Hz.
  const Case cases[] = {
      {0.0f, 0.0f, 65.4f, 130.8f},      // one octave above C2
      {0.0f, 1.0f, 65.4f, 1046.4f},     // four octaves
      {0.5f, 0.25f, 184.98f, 622.19f},  // the defaults
      {1.0f, 0.0f, 523.2f, 1046.4f},   {1.0f, 1.0f, 523.2f, 8371.2f},
  };
  for (const Case& c : cases) {
    const float low = TrackLowFrequency(c.low);
    EXPECT_NEAR(low, c.lowHz, 0.01f) << "TrackLow " << c.low;
    // The high end has a wider tolerance because it reaches 8371.2 Hz, where float error in hertz
    // is larger.
    EXPECT_NEAR(TrackHighFrequency(low, c.range), c.highHz, 0.05f) << "TrackRange " << c.range;
  }
  // The bottom end must come out exactly, not just within the tolerance above.
  EXPECT_EQ(TrackLowFrequency(0.0f), 65.4f);
}

TEST(NoteName, NamesTheNearestNote) {
  struct Case {
    float hz;
    const char* name;
  };
  // Names round to the nearest semitone: 870 Hz is nearer A5 (880) than G#5 (about 830.6). Zero
  // and negative frequencies give "0".
  const Case cases[] = {
      {440.0f, "A4"},
      {65.4f, "C2"},
      {184.98f, "F#3"},
      {622.19f, "Eb5"},
      {870.0f, "A5"},
      {880.0f, "A5"},
      {439.9f, "A4"},
      {27.5f, "A0"},
      {466.16f, "Bb4"},
      {261.63f, "C4"},
      {16.35f, "C0"},
      {8371.2f, "C9"},
      {0.0f, "0"},
      {1e-10f, "0"},
      {-440.0f, "0"},
      // Huge but still a 64-bit integer: named, after 53 octaves.
      {4.0e18f, "A57"},
  };
  for (const Case& c : cases) EXPECT_EQ(NoteName(c.hz), c.name) << c.hz;
}

TEST(NoteName, UnnameableValuesGiveAQuestionMark) {
  // The cutoff lies between 4e18, which is named, and 1e19.
  for (float hz : {kNaN, kInf, -kInf, 1e19f, std::numeric_limits<float>::max()}) {
    EXPECT_EQ(NoteName(hz), "?") << hz;
  }
}
