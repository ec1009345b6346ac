// Values a host may send that no knob produces: not a number, infinities,
// numbers far outside 0..1. The effect stores and reads back each one
// exactly as given, and its audio stays finite: the engine reads a value
// that is not finite as the default, and a huge one as the bound past
// which its mapping would overflow, so the output equals the output for
// that value, sample for sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "effect/corvane.h"
#include "params/parameters.h"
#include "platform/random.h"
#include "support/wave_format.h"

using namespace corvane;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct HostileCase {
  const char* name;
  std::int32_t index;
  float stored;  // what the host sends
  bool isolate;
  float sameAs;            // the value whose output it must give
  bool loudNodes = false;  // the three node levels at their knobs' extreme
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

// A centred harmonic voice (which the lifter tracks) over wide noise.
std::vector<float> Music(std::size_t frames, int rate = 44100) {
  std::mt19937 gen(3);
  std::uniform_real_distribution<float> noise(-0.25f, 0.25f);
  std::vector<float> v(2 * frames);
  for (std::size_t t = 0; t < frames; ++t) {
    double voice = 0.0;
    for (int h = 1; h <= 10; ++h) {
      voice +=
          0.1 / h * std::sin(2.0 * std::numbers::pi * 220.0 * h * static_cast<double>(t) / rate);
    }
    v[2 * t] = static_cast<float>(voice) + noise(gen);
    v[2 * t + 1] = static_cast<float>(voice) + noise(gen);
  }
  return v;
}

// The output of an effect with the lifter on and one value set.
std::vector<float> Process(std::int32_t index, float value, bool isolate, bool loudNodes) {
  platform::SetRandomState(99);
  TCorvane effect;
  const CorvaneWaveFormat format = MakeWaveFormat(CORVANE_WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 32);
  effect.SetInputFormat(&format);
  effect.SetIsolateMode(isolate);
  effect.SetLifterEnabled(true);
  if (loudNodes) {
    for (std::int32_t node : {kParamLongNodes, kParamTrackNode, kParamShortNode}) {
      effect.SetParameter(node, isolate ? 1.0f : -4.5f);
    }
  }
  EXPECT_EQ(effect.SetParameter(index, value), 0);
  // Stored and read back exactly as sent, NaN included.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(effect.GetParameter(index)),
            std::bit_cast<std::uint32_t>(value));
  std::vector<float> audio = Music(30000);
  for (std::size_t pos = 0; pos < 30000; pos += 10000) {
    effect.TransformInPlace(audio.data() + 2 * pos, 10000);
  }
  return audio;
}

class HostileValue : public ::testing::TestWithParam<HostileCase> {};

}  // namespace

TEST_P(HostileValue, AudioStaysFiniteAndEqualsTheGuardedValue) {
  const HostileCase& c = GetParam();
  const std::vector<float> out = Process(c.index, c.stored, c.isolate, c.loudNodes);
  std::size_t nonFinite = 0;
  for (float x : out) nonFinite += std::isfinite(x) ? 0 : 1;
  EXPECT_EQ(nonFinite, 0u);
  EXPECT_TRUE(out == Process(c.index, c.sameAs, c.isolate, c.loudNodes));
}

INSTANTIATE_TEST_SUITE_P(
    Guarded, HostileValue,
    ::testing::Values(
        HostileCase{"gain_nan", kParamGain, kNaN, false, 0.5f},
        HostileCase{"gain_infinite", kParamGain, kInf, false, 0.5f},
        HostileCase{"gain_minus_infinite", kParamGain, -kInf, false, 0.5f},
        HostileCase{"gain_huge", kParamGain, 1e30f, false, 3.5f},
        HostileCase{"gain_20", kParamGain, 20.0f, true, 3.5f},
        HostileCase{"gain_minus_huge", kParamGain, -1e30f, false, -2.5f},
        HostileCase{"long_nodes_nan_remove", kParamLongNodes, kNaN, false, 0.3f},
        HostileCase{"long_nodes_huge_remove", kParamLongNodes, 1e30f, false, 4.5f},
        HostileCase{"long_nodes_minus_huge_remove", kParamLongNodes, -1e30f, false, -4.5f},
        HostileCase{"long_nodes_infinite_isolate", kParamLongNodes, kInf, true, 0.3f},
        HostileCase{"long_nodes_2_isolate", kParamLongNodes, 2.0f, true, 1.0f},
        HostileCase{"track_node_nan_isolate", kParamTrackNode, kNaN, true, 0.3f},
        HostileCase{"track_node_30_remove", kParamTrackNode, 30.0f, false, 4.5f},
        HostileCase{"track_node_minus_30_remove", kParamTrackNode, -30.0f, false, -4.5f},
        HostileCase{"track_node_huge_isolate", kParamTrackNode, 1e30f, true, 1.0f},
        HostileCase{"short_node_minus_infinite_remove", kParamShortNode, -kInf, false, 0.3f},
        HostileCase{"short_node_huge_isolate", kParamShortNode, 1e6f, true, 1.0f},
        HostileCase{"short_node_minus_huge_isolate", kParamShortNode, -1e30f, true, -1e30f},
        HostileCase{"bass_nan", kParamBassCutoff, kNaN, false, 0.25f},
        HostileCase{"treble_huge", kParamTrebleCutoff, 1e30f, false, 16.0f},
        HostileCase{"phase_window_infinite", kParamPhaseWindow, kInf, false, 0.6f},
        HostileCase{"width_nan", kParamCentreWidth, kNaN, false, 0.2f},
        // The width and the two profiles have no bound: any finite value
        // keeps the audio finite and reads unchanged.
        HostileCase{"width_huge", kParamCentreWidth, 1e30f, false, 1e30f},
        HostileCase{"width_minus_huge_isolate", kParamCentreWidth, -1e30f, true, -1e30f},
        HostileCase{"centre_profile_huge", kParamCentreProfile, 1e30f, false, 1e30f},
        HostileCase{"centre_profile_minus_huge_isolate", kParamCentreProfile, -1e30f, true, -1e30f},
        HostileCase{"phase_profile_huge_isolate", kParamPhaseProfile, 1e30f, true, 1e30f},
        HostileCase{"phase_profile_minus_huge", kParamPhaseProfile, -1e30f, false, -1e30f},
        HostileCase{"track_low_huge", kParamTrackLow, 1e30f, true, 10.0f},
        HostileCase{"track_range_nan", kParamTrackRange, kNaN, true, 0.25f},
        HostileCase{"node_width_infinite", kParamNodeWidth, kInf, true, 0.2f},
        // Wider nodes overlap until their gains add up past any bound.
        HostileCase{"node_width_huge_loud_nodes", kParamNodeWidth, 1e30f, true, 1.0f, true},
        HostileCase{"node_width_5_loud_nodes_remove", kParamNodeWidth, 5.0f, false, 1.0f, true}),
    [](const auto& info) { return std::string(info.param.name); });

// At a low sample rate the knobs' own extremes (Isolate, every node level
// and the node width at their top, the tracked range as high as it goes)
// would let the lifter track periods of a sample or two, which pile every
// node onto the overall level: the highest pitch tracked is held at a
// quarter of the sample rate.
TEST(LowRate, KnobExtremesKeepTheAudioFinite) {
  for (int rate : {8000, 11025, 16000, 22050}) {
    TCorvane effect;
    const CorvaneWaveFormat format = MakeWaveFormat(CORVANE_WAVE_FORMAT_IEEE_FLOAT, 2, rate, 32);
    effect.SetInputFormat(&format);
    effect.SetIsolateMode(true);
    effect.SetLifterEnabled(true);
    for (std::int32_t p : {kParamLongNodes, kParamTrackNode, kParamShortNode, kParamNodeWidth,
                           kParamTrackLow, kParamTrackRange}) {
      effect.SetParameter(p, 1.0f);
    }
    std::mt19937 gen(static_cast<unsigned>(rate));
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<float> audio(2 * 16384);
    for (float& x : audio) x = noise(gen);
    effect.TransformInPlace(audio.data(), 16384);
    std::vector<float> music = Music(16384, rate);
    effect.TransformInPlace(music.data(), 16384);
    audio.insert(audio.end(), music.begin(), music.end());
    EXPECT_TRUE(std::all_of(audio.begin(), audio.end(), [](float x) { return std::isfinite(x); }))
        << rate;
  }
}

// The guard itself: values in 0..1 are untouched for every parameter, and
// the switches pass through whatever they hold.
TEST(EngineValue, LeavesTheKnobRangeAndTheSwitchesAlone) {
  for (const TParameterInfo& p : kParameters) {
    for (float v : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
      EXPECT_EQ(EngineValue(p.index, v, false), v) << p.name;
      EXPECT_EQ(EngineValue(p.index, v, true), v) << p.name;
    }
  }
  EXPECT_TRUE(std::isnan(EngineValue(kParamMode, kNaN, false)));
  EXPECT_EQ(EngineValue(kParamEnableLifter, 7.0f, false), 7.0f);
  EXPECT_EQ(EngineValue(20, 1e30f, false), 1e30f);  // stored, feeds nothing
}
