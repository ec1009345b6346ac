// The lifter through the whole effect: a centre-panned harmonic tone whose
// pitch lies in the tracked range has its harmonic comb weakened in Remove
// mode and strengthened in Isolate mode; a tone below the range is left
// nearly alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <random>
#include <vector>

#include "effect/corvane.h"
#include "params/parameters.h"
#include "engine/fft.h"
#include "engine/lifter.h"
#include "support/wave_format.h"

using namespace corvane;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kFs = 44100.0;
constexpr std::size_t kFrames = 32768;
constexpr std::size_t kMeasureFrom = 20000;  // well past the latency and the first frames

// Interleaved stereo, both channels the same: every harmonic of f0 below
// fs / 2 at level 1/k, plus a little noise.
std::vector<float> CentredTone(double f0) {
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> phase(0.0, 2.0 * kPi), noise(-0.02, 0.02);
  std::vector<double> phases;
  for (int k = 1; k * f0 < kFs / 2; ++k) phases.push_back(phase(gen));
  std::vector<float> x(2 * kFrames);
  for (std::size_t t = 0; t < kFrames; ++t) {
    double v = 0.0;
    for (std::size_t k = 1; k <= phases.size(); ++k) {
      v += std::sin(2.0 * kPi * double(k) * f0 * double(t) / kFs + phases[k - 1]) / double(k);
    }
    x[2 * t] = x[2 * t + 1] = static_cast<float>(0.2 * v + noise(gen));
  }
  return x;
}

// The share of the left channel's energy within 3 bins of a harmonic of f0,
// over 8192 Hann-windowed frames from `from`.
double HarmonicShare(const std::vector<float>& x, std::size_t from, double f0) {
  constexpr int n = 8192;
  std::vector<float> d(n + 2);
  for (int t = 0; t < n; ++t) {
    d[t] = static_cast<float>(x[2 * (from + t)] * (0.5 - 0.5 * std::cos(2.0 * kPi * t / n)));
  }
  RealFFT(d.data(), n / 2, +1);
  UnpackNyquist(d.data(), n);
  const double binHz = kFs / n;
  double harmonic = 0.0, all = 0.0;
  for (int k = 1; k < n / 2; ++k) {
    const double e = double(d[2 * k]) * d[2 * k] + double(d[2 * k + 1]) * d[2 * k + 1];
    all += e;
    const double q = k * binHz / f0;
    if (std::round(q) >= 1.0 && std::abs(q - std::round(q)) * f0 / binHz <= 3.0) harmonic += e;
  }
  return harmonic / all;
}

}  // namespace

TEST(LifterTransform, ACentredToneInTheTrackedRangeHasItsCombLiftered) {
  struct Case {
    double f0;
    bool isolate;
    float nodes;  // the three node parameters
    bool tracked;
  };
  // Default pitch range 184.98 .. 622.19 Hz.
  const Case cases[] = {
      {220.5, false, 1.0f, true}, {300.0, false, 1.0f, true}, {441.0, false, 1.0f, true},
      {300.0, true, 0.3f, true},  {441.0, true, 0.3f, true},  {100.0, false, 1.0f, false},
      {100.0, true, 0.3f, false},
  };
  std::map<double, std::vector<float>> tones;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.f0 << " Hz, " << (c.isolate ? "isolate" : "remove"));
    TCorvane effect;
    const CorvaneWaveFormat format = MakeWaveFormat(CORVANE_WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 32);
    effect.SetInputFormat(&format);
    effect.SetCentreEnabled(false);
    effect.SetLifterEnabled(true);
    effect.SetIsolateMode(c.isolate);
    for (int p : {kParamLongNodes, kParamTrackNode, kParamShortNode})
      effect.SetParameter(p, c.nodes);

    if (!tones.contains(c.f0)) tones[c.f0] = CentredTone(c.f0);
    const std::vector<float>& in = tones[c.f0];
    std::vector<float> out = in;
    for (std::size_t pos = 0; pos < kFrames; pos += 512) {
      const auto n = static_cast<std::int32_t>(std::min<std::size_t>(512, kFrames - pos));
      ASSERT_EQ(effect.TransformInPlace(out.data() + 2 * pos, n), 0);
    }
    for (std::size_t t = kMeasureFrom; t < kFrames; ++t) ASSERT_EQ(out[2 * t], out[2 * t + 1]) << t;

    const double before = HarmonicShare(in, kMeasureFrom, c.f0);
    const double after = HarmonicShare(out, kMeasureFrom, c.f0);
    ASSERT_GT(before, 0.99);
    if (!c.tracked) {
      EXPECT_GT(after, 0.85);
    } else if (c.isolate) {
      EXPECT_LT(1.0 - after, (1.0 - before) / 2) << "what lies between the harmonics halves";
    } else {
      EXPECT_LT(after, 0.7) << "the harmonics lose most of their share";
    }
  }
}

// No setting within the knobs' ranges drives the output far beyond the
// input: the lifter's nodes raise a frame's energy by kLifterEnergyBound at
// most, so a tone at -3 dBFS comes out within sqrt(bound) times its level
// (with room for frames overlapping), where the widest and highest nodes in
// Isolate mode used to give peaks of 1e12 and more. In Remove mode too.
TEST(LifterTransform, NodesAtTheirExtremesKeepTheOutputNearTheInputsLevel) {
  struct Case {
    const char* what;
    bool isolate;
    float width;
    float nodes;
    float trackRange;
  };
  const Case cases[] = {
      {"Isolate, width 1, levels 9", true, 1.0f, 1.0f, 0.25f},
      {"Isolate, width 1, levels 3", true, 1.0f, 0.6f, 0.25f},
      {"Isolate, width 0.2, levels 9, four octaves", true, 0.2f, 1.0f, 1.0f},
      {"Remove, width 1, levels -2", false, 1.0f, 1.0f, 0.25f},
  };
  std::vector<float> in = CentredTone(220.5);
  const float rawPeak = std::fabs(*std::max_element(
      in.begin(), in.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); }));
  for (float& x : in) x *= 0.7f / rawPeak;  // -3 dBFS at its peak
  double inPeak = 0.0, inEnergy = 0.0;
  for (float x : in) {
    inPeak = std::max(inPeak, double(std::fabs(x)));
    inEnergy += double(x) * x;
  }
  ASSERT_GT(inPeak, 0.5);
  ASSERT_LT(inPeak, 1.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TCorvane effect;
    const CorvaneWaveFormat format = MakeWaveFormat(CORVANE_WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 32);
    effect.SetInputFormat(&format);
    effect.SetLifterEnabled(true);
    effect.SetIsolateMode(c.isolate);
    effect.SetParameter(kParamNodeWidth, c.width);
    effect.SetParameter(kParamTrackRange, c.trackRange);
    for (int p : {kParamLongNodes, kParamTrackNode, kParamShortNode})
      effect.SetParameter(p, c.nodes);
    std::vector<float> out = in;
    for (std::size_t pos = 0; pos < kFrames; pos += 4096) {
      const auto n = static_cast<std::int32_t>(std::min<std::size_t>(4096, kFrames - pos));
      ASSERT_EQ(effect.TransformInPlace(out.data() + 2 * pos, n), 0);
    }
    double outPeak = 0.0, outEnergy = 0.0;
    for (float x : out) {
      ASSERT_TRUE(std::isfinite(x));
      outPeak = std::max(outPeak, double(std::fabs(x)));
      outEnergy += double(x) * x;
    }
    // At most 30 dB more energy per frame (the documented bound); each
    // input sample lies in at most four frames, and each output sample is a
    // cross-fade of two.
    constexpr double kThirtyDb = 1000.0;
    ASSERT_LE(kLifterEnergyBound, kThirtyDb);
    EXPECT_LE(outEnergy, 4.0 * (kThirtyDb + 1.0) * inEnergy);
    EXPECT_LE(outPeak, 4.0 * std::sqrt(kThirtyDb + 1.0) * inPeak)
        << "the output peaks at " << outPeak;
  }
}
