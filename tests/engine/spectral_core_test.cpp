#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

#include "engine/engine_status.h"
#include "engine/spectral_core.h"
#include "platform/diagnostics.h"
#include "platform/random.h"

using namespace corvane;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr std::int32_t kN = 4096;
constexpr float kFs = 44100.0f;
const float kBinHz = kFs / kN;

// One channel's spectrum in the packed layout of the forward transform:
// [0] DC, [1] Nyquist, then re/im of bins 1 .. N/2 - 1; room for N + 2.
struct Spectrum {
  std::vector<float> data = std::vector<float>(kN + 2, 0.0f);
  std::complex<float> Bin(std::int32_t j) const { return {data[2 * j], data[2 * j + 1]}; }
  void SetBin(std::int32_t j, std::complex<float> v) {
    data[2 * j] = v.real();
    data[2 * j + 1] = v.imag();
  }
};

struct Pair {
  Spectrum left, right;
};

// Every bin (and DC and Nyquist) random, the right channel made from the
// left by `right`.
Pair MakePair(const std::function<std::complex<float>(std::complex<float>)>& right,
              unsigned seed = 5) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> mag(0.2f, 2.0f);
  std::uniform_real_distribution<float> phase(-3.1f, 3.1f);
  Pair p;
  p.left.data[0] = 0.7f;
  p.left.data[1] = -0.4f;
  p.right.data[0] = -0.3f;
  p.right.data[1] = 0.6f;
  for (std::int32_t j = 1; j < kN / 2; ++j) {
    const std::complex<float> v = std::polar(mag(gen), phase(gen));
    p.left.SetBin(j, v);
    p.right.SetBin(j, right(v));
  }
  return p;
}

void Process(TSpectralCore& core, Pair& p, const TSpectralSettings& s, float fs = kFs,
             std::int32_t n = kN) {
  core.ProcessSpectrum(p.left.data.data(), p.right.data.data(), n, s, fs);
}

bool InBand(std::int32_t j, const TSpectralSettings& s) {
  const float f = static_cast<float>(j) * kBinHz;
  return f > s.bassHz && f < s.trebleHz;
}

std::unique_ptr<TSpectralCore> NewCore() { return std::make_unique<TSpectralCore>(); }

// Whether bin j came out as expected from its input, for both channels.
using BinRule = std::function<void(std::int32_t j, const Pair& in, const Pair& out)>;

void ForEveryBin(const Pair& in, const Pair& out, const BinRule& rule, bool lifterRan = false) {
  // The centre stage never touches DC and Nyquist; the lifter does (it
  // drops their sign), and they are not put back.
  if (!lifterRan) {
    ASSERT_EQ(out.left.data[0], in.left.data[0]);
    ASSERT_EQ(out.left.data[1], in.left.data[1]);
    ASSERT_EQ(out.right.data[0], in.right.data[0]);
    ASSERT_EQ(out.right.data[1], in.right.data[1]);
  }
  for (std::int32_t j = 1; j < kN / 2; ++j) {
    SCOPED_TRACE(j);
    rule(j, in, out);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

void ExpectSame(std::int32_t j, const Pair& in, const Pair& out) {
  ASSERT_EQ(out.left.Bin(j), in.left.Bin(j));
  ASSERT_EQ(out.right.Bin(j), in.right.Bin(j));
}

void ExpectSilent(std::int32_t j, const Pair&, const Pair& out) {
  ASSERT_EQ(out.left.Bin(j), std::complex<float>(0.0f, 0.0f));
  ASSERT_EQ(out.right.Bin(j), std::complex<float>(0.0f, 0.0f));
}

}  // namespace

TEST(BinPhase, QuadrantsAndTheNearZeroGuard) {
  struct Case {
    float re, im;
    double phase;
  };
  const Case cases[] = {
      {1.0f, 0.0f, 0.0},
      {1.0f, 1.0f, kPi / 4},
      {1.0f, -1.0f, -kPi / 4},
      {-1.0f, 1.0f, 3 * kPi / 4},
      {-1.0f, -1.0f, -3 * kPi / 4},
      {-1.0f, 0.0f, kPi},
      {0.0f, 1.0f, kPi / 2},
      {0.0f, -1.0f, -kPi / 2},
      {0.0f, 0.0f, 0.0},
      // A tiny negative real part counts as +1e-20.
      {-1e-21f, 1.0f, kPi / 2},
      {-1e-21f, -1.0f, -kPi / 2},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(BinPhase(c.re, c.im), c.phase, 1e-6) << c.re << ", " << c.im;
  }
}

TEST(PhaseDistance, EqualsTheRemainderByPiForEveryDifference) {
  // Differences on both sides of pi, 2 pi and 3 pi (the short path below
  // 2 pi must give fmod's float), and at random.
  constexpr float kPiF = static_cast<float>(kPi);
  const auto reference = [&](float a, float b) {
    float d = std::fabs(a - b);
    if (d > kPiF) {
      const float rest = std::fmod(d, kPiF);
      d = rest == 0.0f ? kPiF : rest;
    }
    return d / kPiF;
  };
  std::vector<std::pair<float, float>> pairs;
  for (float edge : {kPiF, 2.0f * kPiF, 3.0f * kPiF}) {
    float d = edge;
    for (int k = 0; k < 200; ++k) d = std::nextafter(d, 0.0f);
    for (int k = 0; k < 400; ++k, d = std::nextafter(d, INFINITY)) {
      pairs.emplace_back(d, 0.0f);
      pairs.emplace_back(-d / 2, d / 2);
    }
  }
  std::mt19937 gen(4);
  std::uniform_real_distribution<float> phase(-3.3f, 3.3f);
  for (int k = 0; k < 100000; ++k) pairs.emplace_back(phase(gen), phase(gen));
  for (const auto& [a, b] : pairs) {
    ASSERT_EQ(PhaseDistance(a, b), reference(a, b)) << a << ", " << b;
  }
}

TEST(PhaseDistance, ReducesByWholeMultiplesOfPi) {
  const double deg = kPi / 180.0;
  struct Case {
    double a, b, distance;
  };
  const Case cases[] = {
      {0.0, 0.0, 0.0},
      {0.5, -0.5, 1.0 / kPi},
      {kPi, 0.0, 1.0},   // exactly pi
      {-kPi, kPi, 1.0},  // 2 pi comes down to pi
      {kPi / 2, -kPi / 2, 1.0},
      {190 * deg, 0.0, 10.0 / 180},   // counts as in phase
      {350 * deg, 0.0, 170.0 / 180},  // counts as out of phase
      {0.0, -100 * deg, 100.0 / 180},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(PhaseDistance(float(c.a), float(c.b)), c.distance, 2e-6) << c.a << ", " << c.b;
  }
  // The phases of opposite bins on the axes are exactly 1 apart.
  EXPECT_EQ(PhaseDistance(BinPhase(-1.0f, 0.0f), BinPhase(1.0f, 0.0f)), 1.0f);
  EXPECT_EQ(PhaseDistance(BinPhase(0.0f, 2.0f), BinPhase(0.0f, -2.0f)), 1.0f);
  EXPECT_TRUE(std::isnan(PhaseDistance(INFINITY, 0.0f)));
  EXPECT_TRUE(std::isnan(PhaseDistance(NAN, 0.0f)));
  // A huge difference is reduced in one step rather than by endless subtraction.
  const float huge = PhaseDistance(1e30f, 0.0f);
  EXPECT_GE(huge, 0.0f);
  EXPECT_LE(huge, 1.0f);
}

struct DetectionCase {
  const char* name;
  std::function<std::complex<float>(std::complex<float>)> right;
  std::function<void(TSpectralSettings&)> settings;
  BinRule inBand;
  BinRule outOfBand;
};

void PrintTo(const DetectionCase& c, std::ostream* os) { *os << c.name; }

class Detection : public ::testing::TestWithParam<DetectionCase> {};

TEST_P(Detection, BinsComeOutAsTheRuleSays) {
  const DetectionCase& c = GetParam();
  TSpectralSettings s;
  c.settings(s);
  const Pair in = MakePair(c.right);
  Pair out = in;
  auto core = NewCore();
  Process(*core, out, s);
  ForEveryBin(in, out, [&](std::int32_t j, const Pair& i, const Pair& o) {
    (InBand(j, s) ? c.inBand : c.outOfBand)(j, i, o);
  });
}

const auto kIdentical = [](std::complex<float> v) { return v; };
const auto kLeftOnly = [](std::complex<float>) { return std::complex<float>(0.0f, 0.0f); };
const auto kRemove = [](TSpectralSettings& s) { s.isolate = false; };
const auto kIsolate = [](TSpectralSettings& s) { s.isolate = true; };

INSTANTIATE_TEST_SUITE_P(
    Core, Detection,
    ::testing::Values(
        DetectionCase{"IdenticalRemove", kIdentical, kRemove, ExpectSilent, ExpectSame},
        DetectionCase{"IdenticalIsolate", kIdentical, kIsolate, ExpectSame, ExpectSilent},
        DetectionCase{"IdenticalWidthZeroRemove", kIdentical,
                      [](TSpectralSettings& s) { s.width = 0.0f; }, ExpectSame, ExpectSame},
        DetectionCase{"IdenticalWidthZeroIsolate", kIdentical,
                      [](TSpectralSettings& s) {
                        s.isolate = true;
                        s.width = 0.0f;
                      },
                      ExpectSilent, ExpectSilent},
        DetectionCase{"LeftOnlyRemove", kLeftOnly, kRemove, ExpectSame, ExpectSame},
        DetectionCase{"LeftOnlyIsolate", kLeftOnly, kIsolate, ExpectSilent, ExpectSilent},
        DetectionCase{"BothStagesOff", kIdentical,
                      [](TSpectralSettings& s) {
                        s.centreOn = false;
                        s.lifterOn = false;
                      },
                      ExpectSame, ExpectSame},
        DetectionCase{"BothStagesOffIsolate", kIdentical,
                      [](TSpectralSettings& s) {
                        s.isolate = true;
                        s.centreOn = false;
                      },
                      ExpectSame, ExpectSame}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SpectralCore, WorkedBin) {
  // Equal phases, magnitudes 1.0 and 0.9: flagged everywhere in the band at
  // the defaults. 1.0 and 0.8: never flagged.
  struct Case {
    float right;
    bool isolate;
    float leftOut, rightOut;  // magnitudes in the band
  };
  const Case cases[] = {
      {0.9f, false, 0.1f, 0.0f},
      {0.9f, true, 0.9f, 0.9f},
      {0.8f, false, 1.0f, 0.8f},
      {0.8f, true, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.right << (c.isolate ? " isolate" : " remove"));
    TSpectralSettings s;
    s.isolate = c.isolate;
    Pair p;
    const std::complex<float> unit = std::polar(1.0f, 0.7f);
    for (std::int32_t j = 1; j < kN / 2; ++j) {
      p.left.SetBin(j, unit);
      p.right.SetBin(j, c.right * unit);
    }
    auto core = NewCore();
    Process(*core, p, s);
    for (std::int32_t j = 1; j < kN / 2; ++j) {
      if (!InBand(j, s)) continue;
      ASSERT_NEAR(std::abs(p.left.Bin(j)), c.leftOut, 1e-6f) << j;
      ASSERT_NEAR(std::abs(p.right.Bin(j)), c.rightOut, 1e-6f) << j;
      if (c.leftOut > 0.0f) {
        ASSERT_NEAR(std::arg(p.left.Bin(j)), 0.7f, 1e-5f);
      }
    }
  }
}

TEST(SpectralCore, OppositePhasesPassOnlyAPhaseWindowAboveOne) {
  // Equal magnitudes, phases exactly pi apart (bins on the real and the
  // imaginary axis): distance 1.
  struct Case {
    float phaseWindow;
    bool removed;
  };
  for (const Case c :
       {Case{0.341864f, false}, Case{1.0f, false}, Case{static_cast<float>(kPi), true}}) {
    SCOPED_TRACE(c.phaseWindow);
    TSpectralSettings s;
    s.phaseWindow = c.phaseWindow;
    s.phaseProfile = 0.5f;  // a flat curve of 1
    Pair in;
    for (std::int32_t j = 1; j < kN / 2; ++j) {
      const std::complex<float> v =
          j % 2 ? std::complex<float>(0.5f, 0.0f) : std::complex<float>(0.0f, -0.5f);
      in.left.SetBin(j, v);
      in.right.SetBin(j, -v);
    }
    Pair out = in;
    auto core = NewCore();
    Process(*core, out, s);
    ForEveryBin(in, out, [&](std::int32_t j, const Pair& i, const Pair& o) {
      (InBand(j, s) && c.removed ? ExpectSilent : ExpectSame)(j, i, o);
    });
  }
}

TEST(SpectralCore, BandEdgesAreExclusive) {
  // Cut-offs exactly at the frequencies of bins 20 and 300: those two bins
  // are never flagged, the bins just inside are.
  TSpectralSettings s;
  s.bassHz = 20.0f * kBinHz;
  s.trebleHz = 300.0f * kBinHz;
  s.centreProfile = 0.5f;
  s.phaseProfile = 0.5f;
  Pair p = MakePair(kIdentical);
  auto core = NewCore();
  Process(*core, p, s);
  const auto flag = core->CentreFlag();
  EXPECT_FALSE(flag[19]);
  EXPECT_FALSE(flag[20]);
  EXPECT_TRUE(flag[21]);
  EXPECT_TRUE(flag[299]);
  EXPECT_FALSE(flag[300]);
  EXPECT_FALSE(flag[301]);
}

TEST(SpectralCore, ProfileCurvesAreLinearInLogFrequencyWithinTheBand) {
  // Cut-offs at bins 10 and 1000, so bin 100 sits half way in log frequency.
  struct Case {
    float profile;
    float atBass, atMiddle, atTreble;
  };
  const Case cases[] = {
      {0.5f, 1.0f, 1.0f, 1.0f},
      {0.6f, 0.8f, 0.9f, 1.0f},  // the default: narrower at the bass end
      {1.0f, 0.0f, 0.5f, 1.0f},
      {0.3f, 1.0f, 0.8f, 0.6f},  // below 0.5 the curve falls
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    TSpectralSettings s;
    s.bassHz = 10.0f * kBinHz;
    s.trebleHz = 1000.0f * kBinHz;
    s.centreProfile = c.profile;
    s.phaseProfile = 1.0f - c.profile;
    auto core = NewCore();
    core->UpdateProfileCurves(kN, s, kFs);
    const auto width = core->WidthCurve();
    const auto phase = core->PhaseCurve();
    EXPECT_NEAR(width[10], c.atBass, 1e-5f);
    EXPECT_NEAR(width[100], c.atMiddle, 1e-5f);
    EXPECT_NEAR(width[1000], c.atTreble, 1e-5f);
    EXPECT_EQ(width[9], 0.0f);
    EXPECT_EQ(width[1001], 0.0f);
    EXPECT_EQ(phase[9], 0.0f);
    EXPECT_EQ(phase[1001], 0.0f);
    // The phase curve follows its own profile (here the mirror one).
    TSpectralSettings mirrored = s;
    mirrored.centreProfile = s.phaseProfile;
    auto other = NewCore();
    other->UpdateProfileCurves(kN, mirrored, kFs);
    EXPECT_EQ(phase[100], other->WidthCurve()[100]);
  }
}

TEST(SpectralCore, CurvesAreRebuiltOnlyWhenAnInputChanges) {
  TSpectralSettings s;
  auto core = NewCore();
  Pair p = MakePair(kIdentical);
  Process(*core, p, s);
  EXPECT_EQ(core->CurveBuilds(), 1u);
  const float before = core->WidthCurve()[50];
  Process(*core, p, s);
  EXPECT_EQ(core->CurveBuilds(), 1u);

  // Only the bass cut-off moves: the next frame rebuilds.
  s.bassHz = 200.0f;
  Process(*core, p, s);
  EXPECT_EQ(core->CurveBuilds(), 2u);
  EXPECT_NE(core->WidthCurve()[50], before);
  EXPECT_EQ(core->WidthCurve()[10], 0.0f);  // 108 Hz is now below the band

  struct Change {
    const char* name;
    std::function<void(TSpectralSettings&, float&, std::int32_t&)> apply;
  };
  const Change changes[] = {
      {"treble", [](TSpectralSettings& x, float&, std::int32_t&) { x.trebleHz = 9000.0f; }},
      {"centre profile",
       [](TSpectralSettings& x, float&, std::int32_t&) { x.centreProfile = 0.7f; }},
      {"phase profile", [](TSpectralSettings& x, float&, std::int32_t&) { x.phaseProfile = 0.2f; }},
      {"sample rate", [](TSpectralSettings&, float& fs, std::int32_t&) { fs = 48000.0f; }},
      {"frame length", [](TSpectralSettings&, float&, std::int32_t& n) { n = 2048; }},
  };
  float fs = kFs;
  std::int32_t n = kN;
  std::uint64_t builds = core->CurveBuilds();
  for (const Change& c : changes) {
    c.apply(s, fs, n);
    core->UpdateProfileCurves(n, s, fs);
    EXPECT_EQ(core->CurveBuilds(), ++builds) << c.name;
  }

  // A band narrower than 1 Hz keeps the curves as they are.
  const float kept = core->WidthCurve()[100];
  s.bassHz = 1000.0f;
  s.trebleHz = 1000.5f;
  core->UpdateProfileCurves(n, s, fs);
  EXPECT_EQ(core->CurveBuilds(), builds);
  EXPECT_EQ(core->WidthCurve()[100], kept);
}

TEST(SpectralCore, RemoveWithTheLifterPutsBackTheBandBelowTheLowestPitch) {
  struct Case {
    const char* name;
    bool isolate;
    float fs;
    float lowestPitch;
    std::function<std::complex<float>(std::complex<float>)> right;
    BinRule below, above;  // bins 1.. below the pitch, and the in-band rest
  };
  const Case cases[] = {
      // Identical channels: the centre stage silences the band, the restore
      // undoes it below 500 Hz.
      {"Remove", false, kFs, 500.0f, kIdentical, ExpectSame, ExpectSilent},
      // Isolate mode puts nothing back: a left-only signal stays silenced.
      {"IsolateKeepsNothing", true, kFs, 500.0f, kLeftOnly, ExpectSilent, ExpectSilent},
      // A pitch above Nyquist: every bin up to N/2 - 1 is put back, and not one more.
      {"PitchAboveNyquist", false, kFs, 1e9f, kIdentical, ExpectSame, ExpectSame},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSpectralSettings s;
    s.isolate = c.isolate;
    s.lifterOn = true;
    s.lifter.isolate = c.isolate;
    s.lifter.trackLowHz = c.lowestPitch;
    const Pair in = MakePair(c.right);
    Pair out = in;
    auto core = NewCore();
    Process(*core, out, s, c.fs);
    ForEveryBin(
        in, out,
        [&](std::int32_t j, const Pair& i, const Pair& o) {
          if (static_cast<float>(j) * kBinHz < c.lowestPitch) {
            c.below(j, i, o);
          } else if (InBand(j, s)) {
            c.above(j, i, o);
          }
        },
        /*lifterRan=*/true);
  }
}

TEST(SpectralCore, LowBandLoopsStopAtTheLastBinWhateverTheRate) {
  // With a zero, tiny or negative rate every bin is "below the pitch"; the
  // save and restore loops still end at bin N/2 - 1 (the spectra hold
  // exactly N + 2 floats, so a run past them would be caught).
  for (const float fs : {0.0f, 1e-30f, -44100.0f}) {
    for (const bool centre : {false, true}) {
      SCOPED_TRACE(testing::Message() << "fs " << fs << (centre ? " centre" : ""));
      TSpectralSettings s;
      s.centreOn = centre;
      s.lifterOn = true;
      const Pair in = MakePair(kIdentical);
      Pair out = in;
      auto core = NewCore();
      Process(*core, out, s, fs);
      ForEveryBin(in, out, ExpectSame, /*lifterRan=*/true);
    }
  }
}

TEST(SpectralCore, UnsupportedFrameLengthsLeaveTheSpectraAloneAndSaySo) {
  for (const std::int32_t n : {0, 3000, 32768}) {
    TSpectralSettings s;
    Pair in = MakePair(kIdentical);
    Pair out = in;
    auto core = NewCore();
    platform::ResetDiagnosticsForTesting();
    core->ProcessSpectrum(out.left.data.data(), out.right.data.data(), n, s, kFs);
    EXPECT_EQ(out.left.data, in.left.data) << n;
    EXPECT_EQ(out.right.data, in.right.data) << n;
    EXPECT_EQ(platform::DiagnosticCount(), 1u) << n;
    EXPECT_STREQ(platform::LastDiagnostic(),
                 EngineStatusText(EngineStatus::kSpectrumFrameLengthUnsupported));
  }
}

TEST(SpectralCore, EachCoreDrawsTheSilenceFloorFromItsOwnGenerator) {
  // Frames with silent bins (the floor draws) at every frame length, run
  // through two cores with draws from the process-wide generator between
  // them: both cores give the same spectra, and the shared sequence is not
  // touched. A reset starts the core's sequence again.
  TSpectralSettings s;
  s.lifterOn = true;
  const auto frame = [](std::int32_t n) {
    std::vector<float> x(static_cast<std::size_t>(n) + 2, 0.0f);
    for (std::int32_t i = 2; i < n / 4; i += 6)
      x[static_cast<std::size_t>(i)] = 1.0f / static_cast<float>(i);
    return x;
  };
  const auto run = [&](TSpectralCore& core) {
    std::vector<std::vector<float>> out;
    for (const std::int32_t n : {4096, 16384, 8192, 4096}) {
      std::vector<float> l = frame(n), r = frame(n);
      core.ProcessSpectrum(l.data(), r.data(), n, s, kFs);
      out.push_back(l);
      out.push_back(r);
    }
    return out;
  };
  auto first = NewCore();
  auto second = NewCore();
  platform::SetRandomState(99);
  const auto a = run(*first);
  EXPECT_EQ(platform::RandomState(), 99u);
  EXPECT_NE(first->GeneratorState(), 0u);
  platform::RandomReal();
  const auto b = run(*second);
  EXPECT_EQ(a, b);
  EXPECT_EQ(first->GeneratorState(), second->GeneratorState());

  first->ResetGenerator();
  EXPECT_EQ(first->GeneratorState(), 0u);
  EXPECT_EQ(run(*first), a);
}
