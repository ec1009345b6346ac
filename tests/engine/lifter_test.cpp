#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <complex>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "engine/fft.h"
#include "engine/lifter.h"
#include "engine/lifter_signals.h"
#include "platform/float_convert.h"
#include "platform/random.h"

using namespace corvane;
using namespace lifter_signals;

namespace {

// The lifter with a generator of its own, started as a new effect's is.
std::int32_t Lift(float* left, float* right, std::int32_t n, float fs,
                  const TLifterSettings& settings, float* envelope, std::int32_t envelopeLength) {
  platform::TRandomGenerator generator(0);
  return ApplyLifter(left, right, n, fs, settings, envelope, envelopeLength, generator);
}

constexpr double kPi = std::numbers::pi;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TLifterSettings Settings(float low, float high, float width, float longNodes, float trackNode,
                         float shortNode) {
  TLifterSettings s;
  s.trackLowHz = low;
  s.trackHighHz = high;
  s.nodeWidth = width;
  s.longNodes = longNodes;
  s.trackNode = trackNode;
  s.shortNode = shortNode;
  return s;
}

// Every bin of `actual` within a relative distance of the same bin of
// `expected`.
void ExpectSpectrumNear(const std::vector<float>& actual, const std::vector<double>& expected,
                        double relative, const std::string& what) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i + 1 < actual.size(); i += 2) {
    const std::complex<double> a(actual[i], actual[i + 1]);
    const std::complex<double> e(expected[i], expected[i + 1]);
    ASSERT_LE(std::abs(a - e), relative * std::abs(e) + 1e-6)
        << what << ": bin " << i / 2 << " is " << a << ", expected " << e;
  }
}

std::vector<double> ToDouble(const std::vector<float>& v) { return {v.begin(), v.end()}; }

// The energy of an unpacked spectrum of a real frame: DC and Nyquist once,
// every other bin for itself and its mirror.
template <typename T>
double Energy(const std::vector<T>& x) {
  const std::size_t bins = x.size() / 2;
  double e = 0.0;
  for (std::size_t k = 0; k < bins; ++k) {
    const double w = k == 0 || k + 1 == bins ? 1.0 : 2.0;
    e += w * (double(x[2 * k]) * x[2 * k] + double(x[2 * k + 1]) * x[2 * k + 1]);
  }
  return e;
}

// An expected liftered spectrum as the lifter's bound leaves it: scaled as
// a whole to kLifterEnergyBound times the energy of `input` where it would
// be above that (both channels alike, so one channel tells).
std::vector<double> WithinTheBound(std::vector<double> expected, const std::vector<float>& input) {
  const double allowed = kLifterEnergyBound * Energy(input);
  const double energy = Energy(expected);
  if (energy > allowed) {
    for (double& x : expected) x *= std::sqrt(allowed / energy);
  }
  return expected;
}

// Frames built from a cepstrum of our choosing, with the expected result of
// liftering computed in double precision. For a cepstrum c (n values) the
// frame's spectrum is exp(L(k)) / e(k) with L(k) = sum c[t] e^(+2 pi i t k / n)
// and e(k) the lifter's emphasis, so the lifter's own cepstrum of the frame
// is (n / 2) c, and liftering by an envelope gives exp(L'(k)) / e(k) with L'
// the transform of c[t] (1 + envelope[t]).
class DesignedCepstrum {
 public:
  static constexpr int kN = 1024;
  static constexpr float kFs = 11025.0f;

  explicit DesignedCepstrum(const TLifterSettings& s) : s_(s), c_(kN, 0.0) {}

  // c[t] and c[n - t] (an even cepstrum: a spectrum of phase 0).
  void Set(int t, double v) {
    c_[t] = v;
    c_[(kN - t) % kN] = v;
  }

  std::vector<float> Spectrum() const {
    const std::vector<double> s = SpectrumFor(c_);
    return {s.begin(), s.end()};
  }

  // The spectrum after liftering by the first n values of `envelope`.
  std::vector<double> LifteredBy(const std::vector<float>& envelope) const {
    std::vector<double> c = c_;
    for (int t = 0; t < kN; ++t) c[t] *= 1.0 + envelope[t];
    return SpectrumFor(c);
  }

  double Emphasis(int k) const {
    const float spacing = kFs / static_cast<float>(kN);
    const std::int64_t lowBin = platform::RoundToInt(s_.trackLowHz / double(spacing));
    const std::int64_t highEnd =
        4 * std::int64_t{platform::RoundToInt(s_.trackHighHz / double(spacing))};
    if (k < lowBin || k > highEnd || lowBin == highEnd) return 1.0;
    return 1.0 + 5.0 * double(k - lowBin) / double(highEnd - lowBin);
  }

 private:
  std::vector<double> SpectrumFor(const std::vector<double>& c) const {
    std::vector<double> out(kN + 2);
    for (int k = 0; k <= kN / 2; ++k) {
      std::complex<double> log(0.0, 0.0);
      for (int t = 0; t < kN; ++t) {
        log += c[t] * std::polar(1.0, 2.0 * kPi * double((std::int64_t{t} * k) % kN) / kN);
      }
      const std::complex<double> x = std::exp(log) / Emphasis(k);
      out[2 * k] = x.real();
      out[2 * k + 1] = (k == 0 || k == kN / 2) ? 0.0 : x.imag();
    }
    return out;
  }

  TLifterSettings s_;
  std::vector<double> c_;
};

}  // namespace

TEST(ArcTan2, CoversEveryQuadrantAndAxis) {
  struct Case {
    float y, x;
    double angle;
  };
  const Case cases[] = {
      {1, 1, kPi / 4},   {1, -1, 3 * kPi / 4}, {-1, -1, -3 * kPi / 4},
      {-1, 1, -kPi / 4}, {1, 0, kPi / 2},      {-1, 0, -kPi / 2},
      {0, 0, 0.0},       {0, 2, 0.0},          {0, -2, kPi},
      {-0.0f, -2, kPi},  // a negative zero counts as y >= 0
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(ArcTan2(c.y, c.x), c.angle, 1e-6) << "y=" << c.y << " x=" << c.x;
  }
}

TEST(LogPolar, RoundTripsAndDrawsAFloorOnlyForSilence) {
  const float pairs[][2] = {{3.0f, -4.0f}, {-1e-3f, 2e-3f}, {-7.0f, 0.0f}, {1e-4f, 0.0f}};
  platform::TRandomGenerator generator(12345);
  for (const auto& p : pairs) {
    float l, phi, re, im;
    RectToLogPolar(p[0], p[1], l, phi, generator);
    EXPECT_NEAR(l, 0.5 * std::log(double(p[0]) * p[0] + double(p[1]) * p[1]), 1e-6);
    LogPolarToRect(l, phi, re, im);
    const double tolerance = 1e-5 * std::hypot(p[0], p[1]);
    EXPECT_NEAR(re, p[0], tolerance);
    EXPECT_NEAR(im, p[1], tolerance);
  }
  EXPECT_EQ(generator.State(), 12345u) << "audible bins draw nothing";

  // Below a power of 1e-9 the power becomes (r + 1) * 1e-9 / 2 with one draw r.
  for (const auto& silent :
       {std::array<float, 2>{0.0f, 0.0f}, std::array<float, 2>{2e-5f, -2e-5f}}) {
    platform::TRandomGenerator own(0);
    const std::uint32_t shared = platform::RandomState();
    float l, phi;
    RectToLogPolar(silent[0], silent[1], l, phi, own);
    EXPECT_EQ(own.State(), 1u);
    EXPECT_EQ(platform::RandomState(), shared) << "the process-wide generator is left alone";
    EXPECT_NEAR(l, 0.5 * std::log((1.0 + 1.0 / 4294967296.0) * 1e-9 / 2.0), 1e-6);
    EXPECT_EQ(phi, ArcTan2(silent[1], silent[0]));
  }
}

TEST(AddNode, PlacesPointsAndRaisedCosinesWithMirrors) {
  constexpr int n = 16;
  struct Case {
    const char* what;
    std::int64_t centre, width;
    bool added;
    std::vector<std::pair<int, float>> values;  // expected non-zero positions
  };
  const Case cases[] = {
      {"width 0", 3, 0, true, {{3, 2.0f}, {12, 2.0f}}},
      {"width 1", 3, 1, true, {{3, 2.0f}, {12, 2.0f}}},
      {"width 4",
       4,
       4,
       true,
       {{3, 1.0f}, {4, 2.0f}, {5, 1.0f}, {10, 1.0f}, {11, 2.0f}, {12, 1.0f}}},
      {"width 5 as 4",
       4,
       5,
       true,
       {{3, 1.0f}, {4, 2.0f}, {5, 1.0f}, {10, 1.0f}, {11, 2.0f}, {12, 1.0f}}},
      {"clipped at 0", 0, 4, true, {{0, 2.0f}, {1, 1.0f}, {14, 1.0f}, {15, 2.0f}}},
      {"last centre", 7, 0, true, {{7, 2.0f}, {8, 2.0f}}},
      {"centre at n / 2", 8, 0, false, {}},
      {"centre beyond", 100, 4, false, {}},
      {"negative width", 4, -3, true, {}},
      {"wholly left of 0", -10, 4, true, {}},
      {"far left, huge width",
       std::numeric_limits<std::int64_t>::min(),
       std::numeric_limits<std::int64_t>::max(),
       true,
       {}},
  };
  for (const Case& c : cases) {
    std::vector<float> env(n + 2, 0.0f);
    EXPECT_EQ(AddNode(env.data(), n, c.centre, 2.0f, c.width), c.added) << c.what;
    std::vector<float> expected(n + 2, 0.0f);
    for (auto [i, v] : c.values) expected[i] += v;
    for (int i = 0; i < n + 2; ++i)
      EXPECT_NEAR(env[i], expected[i], 1e-6f) << c.what << " at " << i;
  }
}

TEST(AddNode, AHugeWidthVisitsOnlyTheEnvelopeAndNodesAddUp) {
  constexpr int n = 64;
  std::vector<float> env(n + 1, 0.0f);
  env[n] = 42.0f;  // beyond the envelope: untouched
  ASSERT_TRUE(AddNode(env.data(), n, 5, 1.0f, std::numeric_limits<std::int64_t>::max()));
  // Half a width of 2^62 is flat over the envelope: every position gets the
  // amplitude once as itself and once as a mirror.
  for (int i = 0; i < n; ++i) EXPECT_NEAR(env[i], 2.0f, 1e-6f) << i;
  EXPECT_EQ(env[n], 42.0f);
  ASSERT_TRUE(AddNode(env.data(), n, 5, -0.5f, 0));
  EXPECT_NEAR(env[5], 1.5f, 1e-6f);
  EXPECT_NEAR(env[n - 1 - 5], 1.5f, 1e-6f);
}

// With all three amplitudes at 0 the frame goes to the cepstrum and back
// unchanged, but the DC and Nyquist bins lose their sign (their phase is
// dropped in packing).
TEST(ApplyLifter, ZeroAmplitudesReturnTheSpectraWithDcAndNyquistMadePositive) {
  constexpr int n = 1024;
  std::vector<float> left = SpectrumOf(Noise(n, 1));
  std::vector<float> right = SpectrumOf(Noise(n, 2));
  left[0] = -5.0f;
  left[n] = -3.0f;
  right[0] = 4.0f;
  right[n] = -0.5f;
  std::vector<double> expectedLeft = ToDouble(left), expectedRight = ToDouble(right);
  for (auto* e : {&expectedLeft, &expectedRight}) {
    (*e)[0] = std::abs((*e)[0]);
    (*e)[n] = std::abs((*e)[n]);
  }
  std::vector<float> env(n + 4, 0.0f);
  for (float width : {0.0f, 0.2f, 1.0f}) {
    std::vector<float> l = left, r = right;
    Lift(l.data(), r.data(), n, 11025.0f, Settings(184.98f, 622.19f, width, 0, 0, 0), env.data(),
         n + 4);
    ExpectSpectrumNear(l, expectedLeft, 2e-4, "left");
    ExpectSpectrumNear(r, expectedRight, 2e-4, "right");
    EXPECT_EQ(l[1], 0.0f);
    EXPECT_EQ(l[n + 1], 0.0f);
  }
}

// The cepstrum is multiplied by 1 + envelope, the envelope holding the four
// nodes at 2p, floor(3p/2) (both LongNodes), p (TrackNode) and floor(p/2)
// (ShortNode), each mirrored to n - 1 - i; a node whose centre is not below
// n/2 is skipped. Amplitudes of both modes: Remove -2v, Isolate 10^v - 1.
TEST(ApplyLifter, LiftersTheDesignedCepstrumAtTheFourNodes) {
  constexpr int n = DesignedCepstrum::kN;
  struct Case {
    const char* what;
    int p;
    float longNodes, trackNode, shortNode;
    std::vector<int> centres;  // nodes present, in the order long, long, track, short
  };
  const Case cases[] = {
      {"remove, defaults", 200, -0.6f, -0.6f, -0.6f, {400, 300, 200, 100}},
      {"remove at 1 turns a node over", 200, -2.0f, -2.0f, -2.0f, {400, 300, 200, 100}},
      {"isolate, defaults", 201, 0.9953f, 0.9953f, 0.9953f, {402, 301, 201, 100}},
      {"isolate at 1", 201, 9.0f, 9.0f, 9.0f, {402, 301, 201, 100}},
      {"mixed", 255, -2.0f, 9.0f, 0.5f, {510, 382, 255, 127}},
      {"2p at n/2 skips the first node", 256, -2.0f, 9.0f, 0.5f, {-1, 384, 256, 128}},
      {"2p beyond n/2 skips the first node", 301, -2.0f, 9.0f, 0.5f, {-1, 451, 301, 150}},
  };
  // Periods 156..314 at fs 11025.
  for (const Case& c : cases) {
    const TLifterSettings s = Settings(35.0f, 70.0f, 0.0f, c.longNodes, c.trackNode, c.shortNode);
    DesignedCepstrum design(s);
    for (int t = 1; t < 40; ++t)
      design.Set(t, 0.3 * std::exp(-t / 6.0));  // a smooth spectral envelope
    design.Set(c.p, 0.4);  // the pitch peak: s(p) = c[p] + c[p + 1] is the best score
    design.Set(c.p + 1, 0.2);
    for (int x : {2 * c.p, 3 * c.p / 2, c.p / 2}) {
      if (x < n / 2) design.Set(x, 0.1);  // something at each node for the lifter to scale
    }

    std::vector<float> left = design.Spectrum(), right = left;
    std::vector<float> env(n + 4, 7.0f);
    const std::int32_t p =
        Lift(left.data(), right.data(), n, DesignedCepstrum::kFs, s, env.data(), n + 4);
    ASSERT_EQ(p, c.p) << c.what;

    std::vector<float> expectedEnv(n + 4, 0.0f);
    expectedEnv[n] = expectedEnv[n + 1] = expectedEnv[n + 2] = expectedEnv[n + 3] = 7.0f;
    const float amplitudes[] = {c.longNodes, c.longNodes, c.trackNode, c.shortNode};
    for (int k = 0; k < 4; ++k) {
      if (c.centres[k] < 0) continue;
      expectedEnv[c.centres[k]] += amplitudes[k];
      expectedEnv[n - 1 - c.centres[k]] += amplitudes[k];
    }
    EXPECT_EQ(env, expectedEnv) << c.what;

    const std::vector<double> expected = WithinTheBound(design.LifteredBy(env), design.Spectrum());
    ExpectSpectrumNear(left, expected, 1e-3, c.what);
    ExpectSpectrumNear(right, expected, 1e-3, c.what);
  }
}

TEST(ApplyLifter, NodeWidthShapesTheNodesAndAHugeWidthStaysBounded) {
  constexpr int n = DesignedCepstrum::kN;
  struct Case {
    float width;
    std::int64_t w;  // Round(width * p * 1.5)
  };
  const int p = 200;
  const Case cases[] = {{0.02f, 6},
                        {0.2f, 60},
                        {kNaN, 0},
                        {1e30f, std::numeric_limits<std::int64_t>::max()},
                        {-0.2f, -60}};
  for (const Case& c : cases) {
    const TLifterSettings s = Settings(35.0f, 70.0f, c.width, -0.6f, 0.9953f, -2.0f);
    DesignedCepstrum design(s);
    for (int t = 1; t < n / 2; t += 7) design.Set(t, 0.03);  // something under every node
    design.Set(p, 0.4);
    design.Set(p + 1, 0.2);
    std::vector<float> left = design.Spectrum(), right = left;
    std::vector<float> env(n, 0.0f);
    ASSERT_EQ(Lift(left.data(), right.data(), n, DesignedCepstrum::kFs, s, env.data(), n), p)
        << c.width;

    std::vector<float> expectedEnv(n, 0.0f);
    AddNode(expectedEnv.data(), n, 2 * p, s.longNodes, c.w);
    AddNode(expectedEnv.data(), n, 3 * p / 2, s.longNodes, c.w);
    AddNode(expectedEnv.data(), n, p, s.trackNode, c.w);
    AddNode(expectedEnv.data(), n, p / 2, s.shortNode, c.w);
    EXPECT_EQ(env, expectedEnv) << c.width;
    const std::vector<double> expected = WithinTheBound(design.LifteredBy(env), design.Spectrum());
    ExpectSpectrumNear(left, expected, 1e-3, "width");
  }
}

TEST(ApplyLifter, FramesWithoutAPeakOrWithoutRoomForTheNodesStayUnliftered) {
  constexpr int n = DesignedCepstrum::kN;
  const TLifterSettings liftered =
      Settings(35.0f, 70.0f, 0.1f, -2.0f, -2.0f, -2.0f);  // periods 156..314
  struct Case {
    const char* what;
    TLifterSettings s;
    int peak;  // the period that would be chosen, or none
    int envelopeLength;
  };
  TLifterSettings aboveHalf = liftered;  // periods from 1102 on: beyond n/2
  aboveHalf.trackHighHz = 10.0f;
  aboveHalf.trackLowHz = 5.0f;
  TLifterSettings notANumber = liftered;
  notANumber.trackLowHz = notANumber.trackHighHz = kNaN;
  const Case cases[] = {
      {"every score in the range below 0", liftered, kNoPitchPeriod, n},
      {"search range above n/2", aboveHalf, kNoPitchPeriod, n},
      {"no pitch range", notANumber, kNoPitchPeriod, n},
      {"envelope shorter than the frame", liftered, 200, n - 1},
      {"no envelope", liftered, 200, 0},
  };
  for (const Case& c : cases) {
    DesignedCepstrum design(c.s);
    for (int t = 1; t < n / 2; ++t)
      design.Set(t, (t >= 155 && t <= 316) ? -0.01 : 0.05 * std::exp(-t / 40.0));
    if (c.peak != kNoPitchPeriod) {
      design.Set(c.peak, 0.3);
      design.Set(c.peak + 1, 0.1);
    }
    std::vector<float> left = design.Spectrum(), right = left;
    const std::vector<double> unchanged = ToDouble(left);
    std::vector<float> env(n, 5.0f);
    const std::int32_t p = Lift(left.data(), right.data(), n, DesignedCepstrum::kFs, c.s,
                                c.envelopeLength > 0 ? env.data() : nullptr, c.envelopeLength);
    EXPECT_EQ(p, c.peak) << c.what;
    EXPECT_EQ(env, std::vector<float>(n, 5.0f)) << c.what << ": the envelope is not written";
    ExpectSpectrumNear(left, unchanged, 2e-4, c.what);
    ExpectSpectrumNear(right, unchanged, 2e-4, c.what);
  }
}

// A ramp that starts and ends in the same bin has a factor of 1 there, not
// 0 / 0, which would turn the whole frame into NaN.
TEST(ApplyLifter, AnEmphasisRampOfOneBinLeavesTheFrameFinite) {
  constexpr int n = 1024;
  const std::vector<float> spectrum = SpectrumOf(Noise(n, 9));
  std::vector<double> expected = ToDouble(spectrum);
  expected[0] = std::abs(expected[0]);
  expected[n] = std::abs(expected[n]);
  std::vector<float> left = spectrum, right = spectrum;
  std::vector<float> env(n);
  // Both ends of the range round to bin 0 at 10.77 Hz per bin.
  EXPECT_EQ(Lift(left.data(), right.data(), n, 11025.0f, Settings(1.0f, 2.0f, 0.2f, -2, -2, -2),
                 env.data(), n),
            kNoPitchPeriod);
  ExpectSpectrumNear(left, expected, 2e-4, "left");
}

TEST(ApplyLifter, SilenceGetsOneFloorDrawPerBinAndStaysSilent) {
  constexpr int n = 1024;
  std::vector<float> left(n + 2, 0.0f), right(n + 2, 0.0f), env(n);
  platform::SetRandomState(55);
  platform::TRandomGenerator generator(77);
  ApplyLifter(left.data(), right.data(), n, 11025.0f, Settings(184.98f, 622.19f, 0.2f, 9, 9, 9),
              env.data(), n, generator);
  std::uint32_t state = 77;
  for (int i = 0; i < 2 * (n / 2 + 1); ++i) state = state * 134775813u + 1u;
  EXPECT_EQ(generator.State(), state);
  EXPECT_EQ(platform::RandomState(), 55u) << "the process-wide generator is left alone";
  for (int i = 0; i < n + 2; ++i) {
    ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i])) << i;
    ASSERT_LT(std::abs(left[i]), 1e-2f) << i;  // floor about 3e-5, at most tenfold liftered
  }
}

// A harmonic tone common to both channels, its pitch inside the tracked
// range, is tracked at its period (or the position just before it, which
// pairs with the mirror of the period).
TEST(ApplyLifter, TracksTheCommonHarmonicTone) {
  constexpr int n = 4096;
  constexpr float fs = 44100.0f;
  const TLifterSettings s =
      Settings(184.98f, 622.19f, 0.2f, -0.6f, -0.6f, -0.6f);  // periods 69..237
  for (double period : {75.0, 100.0, 147.0, 200.0, 230.0}) {
    const std::vector<float> tone = SpectrumOf(HarmonicTone(n, fs, fs / period, 0.3, 5));
    std::vector<float> left = tone, right = tone, env(n);
    const std::int32_t p = Lift(left.data(), right.data(), n, fs, s, env.data(), n);
    EXPECT_GE(p, period - 1) << "period " << period;
    EXPECT_LE(p, period) << "period " << period;
  }
  // Each channel has a loud tone of its own (periods 100 and 75) over a
  // weaker one they share (period 147): the shared one is tracked, although
  // either channel alone would be tracked at its own tone.
  const std::vector<float> shared = HarmonicTone(n, fs, fs / 147.0, 0.3, 5);
  const std::vector<float> leftOwn = HarmonicTone(n, fs, fs / 100.0, 2.0, 6);
  const std::vector<float> rightOwn = HarmonicTone(n, fs, fs / 75.0, 2.0, 7);
  std::vector<float> leftMix(n), rightMix(n);
  for (int t = 0; t < n; ++t) {
    leftMix[t] = shared[t] + leftOwn[t];
    rightMix[t] = shared[t] + rightOwn[t];
  }
  const std::vector<float> leftSpectrum = SpectrumOf(leftMix), rightSpectrum = SpectrumOf(rightMix);
  std::vector<float> env(n);
  const auto track = [&](std::vector<float> l, std::vector<float> r) {
    return Lift(l.data(), r.data(), n, fs, s, env.data(), n);
  };
  EXPECT_EQ(track(leftSpectrum, leftSpectrum), 100);
  EXPECT_EQ(track(rightSpectrum, rightSpectrum), 74);
  const std::int32_t p = track(leftSpectrum, rightSpectrum);
  EXPECT_GE(p, 146);
  EXPECT_LE(p, 147);
}

// A pitch range between fs/2 and fs searches position 0 alone and puts no bin under
// the emphasis ramp, so a flat spectrum has a cepstrum of exact zeros there.
TEST(ApplyLifter, AScoreOfExactlyZeroSelectsNothing) {
  constexpr int n = 1024;
  const TLifterSettings s = Settings(6000.0f, 8000.0f, 0.0f, -2, -2, -2);
  for (float level : {1.0f, 1.01f}) {
    std::vector<float> left(n + 2, 0.0f);
    for (int k = 0; k <= n / 2; ++k) left[2 * k] = level;
    std::vector<float> right = left, env(n);
    EXPECT_EQ(Lift(left.data(), right.data(), n, 11025.0f, s, env.data(), n),
              level == 1.0f ? kNoPitchPeriod : 0)
        << level;
  }
}

// The bound on what the nodes add: whatever the node levels and widths
// (within the knobs' ranges and beyond, up to the amplitude of 9 the effect
// never exceeds), a frame leaves the lifter with at most kLifterEnergyBound
// times the energy it came in with, both channels together, and finite.
// Frames that stay within it are not touched by it; where it holds the
// frame back, the frame comes out at the bound, the two channels scaled
// alike. Magnitudes far beyond a float's range (a tone in silence, nodes at
// 9 and wide) are brought down before they are made.
TEST(ApplyLifter, TheNodesRaiseAFramesEnergyByTheBoundAtMost) {
  constexpr int n = 4096;
  constexpr float fs = 44100.0f;
  std::vector<float> toneInSilence(n, 0.0f);
  const std::vector<float> tone = HarmonicTone(n / 4, fs, 220.0, 0.7, 3);
  std::copy(tone.begin(), tone.end(), toneInSilence.begin() + n / 2);
  struct Frame {
    const char* what;
    std::vector<float> left;
    std::vector<float> right;
  };
  const Frame frames[] = {
      {"centred tone", HarmonicTone(n, fs, 220.0, 0.7, 1), HarmonicTone(n, fs, 220.0, 0.7, 1)},
      {"tone a little louder on the left", HarmonicTone(n, fs, 180.0, 0.8, 2),
       HarmonicTone(n, fs, 180.0, 0.6, 2)},
      {"tone in silence", toneInSilence, toneInSilence},
      {"noise", Noise(n, 4, 0.3f), Noise(n, 5, 0.3f)},
  };
  struct Nodes {
    const char* what;
    TLifterSettings s;
    bool held;  // the bound holds the tone frames back
  };
  TLifterSettings isolate = Settings(184.98f, 622.19f, 1.0f, 9.0f, 9.0f, 9.0f);
  isolate.isolate = true;
  TLifterSettings isolateNarrow = Settings(184.98f, 622.19f, 0.2f, 9.0f, 9.0f, 9.0f);
  isolateNarrow.isolate = true;
  TLifterSettings isolateThree = Settings(65.4f, 1046.4f, 1.0f, 2.98f, 2.98f, 2.98f);
  isolateThree.isolate = true;
  const Nodes settings[] = {
      {"Isolate, levels 9, width 1", isolate, true},
      {"Isolate, levels 9, width 0.2", isolateNarrow, true},
      {"Isolate, levels 3, width 1, widest range", isolateThree, true},
      {"Remove, levels -2, width 1", Settings(184.98f, 622.19f, 1.0f, -2.0f, -2.0f, -2.0f), false},
      {"Remove, hostile levels -9, width 1", Settings(184.98f, 622.19f, 1.0f, -9.0f, -9.0f, -9.0f),
       false},
  };
  for (const Nodes& nodes : settings) {
    for (const Frame& frame : frames) {
      const std::string what = std::string(nodes.what) + ", " + frame.what;
      std::vector<float> left = SpectrumOf(frame.left), right = SpectrumOf(frame.right), env(n);
      const double before = Energy(left) + Energy(right);
      Lift(left.data(), right.data(), n, fs, nodes.s, env.data(), n);
      for (int i = 0; i < n + 2; ++i) {
        ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i]))
            << what << ", position " << i;
      }
      const double after = Energy(left) + Energy(right);
      // The floor of silent bins belongs to the lifter's input: at most
      // n / 2 + 1 bins of 1e-9 each, per channel.
      EXPECT_LE(after, kLifterEnergyBound * (before + 2.0 * (n + 2) * 1e-9) * (1.0 + 1e-5)) << what;
      if (nodes.held && frame.what != std::string("noise")) {
        EXPECT_GE(after, kLifterEnergyBound * before * (1.0 - 1e-3))
            << what << ": held back to the bound";
      }
    }
  }
}

// Within the bound the frame is exactly what the nodes make of it: the
// designed cepstrum of a mild lift comes out as computed.
TEST(ApplyLifter, AFrameWithinTheBoundIsLeftAsTheNodesMadeIt) {
  constexpr int n = DesignedCepstrum::kN;
  const int p = 200;
  TLifterSettings s = Settings(35.0f, 70.0f, 0.2f, 0.9953f, 0.9953f, 0.9953f);
  s.isolate = true;
  DesignedCepstrum design(s);
  design.Set(p, 0.4);
  design.Set(p + 1, 0.2);
  std::vector<float> left = design.Spectrum(), right = left, env(n);
  ASSERT_EQ(Lift(left.data(), right.data(), n, DesignedCepstrum::kFs, s, env.data(), n), p);
  const std::vector<double> expected = design.LifteredBy(env);
  ASSERT_LT(Energy(expected), kLifterEnergyBound * Energy(design.Spectrum()));
  ExpectSpectrumNear(left, expected, 1e-3, "left");
  ExpectSpectrumNear(right, expected, 1e-3, "right");
}
