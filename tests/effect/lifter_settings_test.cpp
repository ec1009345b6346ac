/*
 * Checks the node amplitude mapping twice: directly through NodeAmplitudeFromValue, and again
 * through the lifter settings that TCorvane hands on. A change on either side of that hand-off
 * fails here.
 */
#include <gtest/gtest.h>

#include "effect/corvane.h"
#include "effect/parameters.h"
#include "engine/lifter.h"

using namespace corvane;

// Node amplitudes: Isolate 10^v - 1 (0, 0.9953, 9), Remove -2v (0, -0.6,
// -2); the effect hands the lifter the amplitude of each node parameter in
// the current mode, and the pitch range in Hz.
TEST(LifterSettings, NodeAmplitudesFollowTheModeAndReachTheLifter) {
  struct Case {
    bool isolate;
    float value;
    double amplitude;
  };
  const Case cases[] = {
      {true, 0.0f, 0.0},  {true, 0.3f, 0.99526}, {true, 1.0f, 9.0},
      {false, 0.0f, 0.0}, {false, 0.3f, -0.6},   {false, 1.0f, -2.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(NodeAmplitudeFromValue(c.value, c.isolate), c.amplitude, 1e-5)
        << (c.isolate ? "isolate " : "remove ") << c.value;
  }

  TCorvane effect;
  for (bool isolate : {false, true}) {
    effect.SetIsolateMode(isolate);
    effect.SetParameter(kParamLongNodes, 1.0f);
    effect.SetParameter(kParamTrackNode, 0.3f);
    effect.SetParameter(kParamShortNode, 0.0f);
    // The knobs keep the same stored values across the mode flip, yet the amplitudes change: long
    // nodes at 1.0 become 9 in Isolate and -2 in Remove.
    const LifterSettings s = effect.ReadSpectralSettings().lifter;
    EXPECT_EQ(s.isolate, isolate);
    EXPECT_FLOAT_EQ(s.longNodes, isolate ? 9.0f : -2.0f);
    EXPECT_NEAR(s.trackNode, isolate ? 0.99526f : -0.6f, 1e-5f);
    EXPECT_EQ(s.shortNode, 0.0f);
  }

  // With both knobs at 1.0 the tracked band becomes 523.2 .. 8371.2 Hz, and its top is 16 times
  // its bottom, which is four octaves.
  effect.SetParameter(kParamTrackLow, 1.0f);
  effect.SetParameter(kParamTrackRange, 1.0f);
  const LifterSettings s = effect.ReadSpectralSettings().lifter;
  EXPECT_NEAR(s.trackLowHz, 523.2f, 0.01f);
  EXPECT_NEAR(s.trackHighHz, 8371.2f, 0.1f);
}
