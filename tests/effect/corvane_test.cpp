/*
 * Checks a freshly built TCorvane and its parameters without running any audio. The tests cover
 * the defaults taken from kParameters, how switch parameters read as on or off, how knob values
 * map to cutoffs, node amplitudes and gain, which input formats are accepted, and the sizes
 * derived from the sample rate. Each test builds its own effect, so no state carries from one to
 * the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

#include "corvane/CorvaneX20.h"
#include "support/wave_format.h"
#include "effect/corvane.h"
#include "params/parameters.h"

using namespace corvane;

TEST(Corvane, StartsWithTheDefaultsAndDirty) {
  TCorvane e;
  for (const TParameterInfo& p : kParameters)
    EXPECT_EQ(e.GetParameter(p.index), p.defaultValue) << p.name;
  // The effect starts with its dirty marker at -1, the same value the setters below leave it at.
  EXPECT_EQ(e.GetParamsDirty(), -1);
  EXPECT_FALSE(e.IsolateMode());
  EXPECT_TRUE(e.CentreEnabled());
  EXPECT_FALSE(e.LifterEnabled());
  EXPECT_FLOAT_EQ(e.BassCutoffHz(), 100.0f);
  EXPECT_FLOAT_EQ(e.TrebleCutoffHz(), 32000.0f);
  EXPECT_EQ(e.RateFactor(), 1);
  EXPECT_EQ(e.BlockLength(), 4915);
}

TEST(Corvane, SwitchesAreOnStrictlyAboveOneHalfAndStoredRaw) {
  TCorvane e;
  struct Case {
    float value;
    bool on;
  };
  // 0.5 reads off and 0.51 reads on, so the threshold is a strict comparison. -1 and 7 show that
  // out-of-range values are neither clamped nor rejected.
  for (const Case c : {Case{0.5f, false}, Case{0.51f, true}, Case{0.8f, true}, Case{-1.0f, false},
                       Case{7.0f, true}}) {
    e.SetParameter(kParamMode, c.value);
    e.SetParameter(kParamEnableCentre, c.value);
    e.SetParameter(kParamEnableLifter, c.value);
    EXPECT_EQ(e.IsolateMode(), c.on) << c.value;
    EXPECT_EQ(e.CentreEnabled(), c.on) << c.value;
    EXPECT_EQ(e.LifterEnabled(), c.on) << c.value;
    EXPECT_EQ(e.GetParameter(kParamMode), c.value);  // read back exactly as written
  }
  // Clearing the marker first lets the -1 below prove that SetLifterEnabled set it. The 1.0 read
  // back shows the boolean setter stores a knob value.
  e.SetParamsDirty(0);
  e.SetLifterEnabled(true);
  EXPECT_EQ(e.GetParameter(kParamEnableLifter), 1.0f);
  EXPECT_EQ(e.GetParamsDirty(), -1);
}

TEST(Corvane, DerivedCutoffsFollowSetParameter) {
  TCorvane e;
  e.SetParameter(kParamBassCutoff, 1.0f);
  e.SetParameter(kParamTrebleCutoff, 0.0f);
  EXPECT_FLOAT_EQ(e.BassCutoffHz(), 800.0f);
  EXPECT_FLOAT_EQ(e.TrebleCutoffHz(), 2000.0f);
  // Out of range values are stored and mapped unchanged; the pair is not ordered.
  e.SetParameter(kParamBassCutoff, 2.0f);
  EXPECT_FLOAT_EQ(e.BassCutoffHz(), 12800.0f);
  e.SetParamsDirty(0);
  // Index 20 is accepted, stored and marks the parameters dirty, yet the bass cutoff stays at
  // 12800 Hz. Indices 32 and -1 return nonzero.
  e.SetParameter(20, 0.3f);
  EXPECT_EQ(e.GetParameter(20), 0.3f);
  EXPECT_EQ(e.GetParamsDirty(), -1);
  EXPECT_FLOAT_EQ(e.BassCutoffHz(), 12800.0f);
  EXPECT_NE(e.SetParameter(32, 0.3f), 0);
  EXPECT_NE(e.SetParameter(-1, 0.3f), 0);
}

TEST(Corvane, SettingsSnapshotMapsTheParameters) {
  TCorvane e;
  TSpectralSettings s = e.ReadSpectralSettings();
  EXPECT_FALSE(s.isolate);
  EXPECT_TRUE(s.centreOn);
  EXPECT_NEAR(s.phaseWindow, 0.341864f, 1e-6f);
  EXPECT_FLOAT_EQ(s.lifter.longNodes, -0.6f);
  EXPECT_NEAR(s.lifter.trackLowHz, 184.98f, 0.01f);
  EXPECT_NEAR(s.lifter.trackHighHz, 622.19f, 0.01f);
  EXPECT_FLOAT_EQ(e.ReadOutputGain(), 1.0f);
  // Switching to Isolate mode without touching the node knobs changes the amplitudes.
  e.SetParameter(kParamMode, 1.0f);
  s = e.ReadSpectralSettings();
  EXPECT_NEAR(s.lifter.trackNode, 0.99526f, 1e-5f);
  e.SetParameter(kParamPhaseWindow, 1.0f);
  EXPECT_FLOAT_EQ(e.ReadSpectralSettings().phaseWindow, static_cast<float>(std::numbers::pi));
  e.SetParameter(kParamGain, 0.0f);
  EXPECT_NEAR(e.ReadOutputGain(), 0.1f, 1e-7f);
}

TEST(Corvane, AcceptsOnlyStereoFloatAndPcm16) {
  TCorvane e;
  struct Case {
    int tag, channels, bits;
    bool accepted;
  };
  const Case cases[] = {{1, 2, 16, true},       {3, 2, 32, true},      {1, 1, 16, false},
                        {3, 1, 32, false},      {1, 2, 24, false},     {1, 2, 32, false},
                        {3, 2, 16, false},      {1, 3, 16, false},     {1, 0, 16, false},
                        {0xFFFE, 2, 16, false}, {0xFFFE, 2, 32, false}};
  for (const Case& c : cases) {
    const CorvaneWaveFormat f = MakeWaveFormat(c.tag, c.channels, 44100, c.bits);
    // CheckInputFormat returns -1 to accept and 0 to refuse. Of these cases, only tag 1 with two
    // 16-bit channels and tag 3 with two 32-bit channels pass, and tag 0xFFFE is refused even with
    // those layouts.
    EXPECT_EQ(e.CheckInputFormat(&f), c.accepted ? -1 : 0)
        << "tag " << c.tag << " channels " << c.channels << " bits " << c.bits;
  }
}

TEST(Corvane, RateSetsFrameAndBlockLength) {
  struct Case {
    int rate, factor, block;
  };
  // The factor steps at 50000 and 100000 Hz, and both bounds are inclusive: 50000 keeps factor 1
  // while 50001 gets 2. A rate of 0 also gets factor 1.
  for (const Case c : {Case{0, 1, 4915}, Case{44100, 1, 4915}, Case{50000, 1, 4915},
                       Case{50001, 2, 9830}, Case{96000, 2, 9830}, Case{100000, 2, 9830},
                       Case{100001, 4, 19661}, Case{192000, 4, 19661}}) {
    TCorvane e;
    const CorvaneWaveFormat f = MakeWaveFormat(3, 2, c.rate, 32);
    EXPECT_EQ(e.SetInputFormat(&f), 0);
    EXPECT_EQ(e.SampleRate(), c.rate);
    EXPECT_EQ(e.RateFactor(), c.factor) << c.rate;
    EXPECT_EQ(e.BlockLength(), c.block) << c.rate;
    EXPECT_EQ(e.FrameLength(), 4096 * c.factor);
  }
}
