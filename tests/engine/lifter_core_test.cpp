// The lifter inside the centre-channel core: what Remove mode puts back
// below the lowest tracked pitch, and what it leaves to the lifter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/fft.h"
#include "engine/lifter.h"
#include "engine/lifter_signals.h"
#include "engine/spectral_core.h"

using namespace corvane;
using namespace lifter_signals;

namespace {

constexpr std::int32_t kN = 4096;
constexpr float kFs = 44100.0f;

// A packed frame (n floats, room for n + 2) of a mostly centre-panned
// harmonic tone at 300 Hz, each channel with a little noise of its own, and
// a negative DC value.
std::vector<float> PackedChannel(unsigned seed) {
  std::vector<float> x = HarmonicTone(kN, kFs, 300.0, 0.3, 11);
  const std::vector<float> own = Noise(kN, seed, 0.01f);
  for (std::int32_t t = 0; t < kN; ++t) x[t] += own[t];
  std::vector<float> spectrum = SpectrumOf(x);
  PackNyquist(spectrum.data(), kN);
  spectrum[0] = -2.0f;
  return spectrum;
}

}  // namespace

TEST(LifterInTheCore, RemoveModePutsBackTheBinsBelowTheLowestTrackedPitchBitForBit) {
  struct Case {
    const char* what;
    bool centreOn, isolate;
    float trackLow;  // parameter value
    bool restored;
  };
  const Case cases[] = {
      {"remove, both stages, default pitch", true, false, 0.5f, true},
      {"remove, lifter alone, lowest pitch", false, false, 0.0f, true},
      {"remove, lifter alone, highest pitch", false, false, 1.0f, true},
      {"isolate, lifter alone", false, true, 0.5f, false},
      {"isolate, both stages", true, true, 0.5f, false},
  };
  const std::vector<float> left = PackedChannel(1), right = PackedChannel(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TSpectralSettings s;
    s.isolate = s.lifter.isolate = c.isolate;
    s.centreOn = c.centreOn;
    s.lifterOn = true;
    s.lifter.trackLowHz = 65.4f * std::exp2(3.0f * c.trackLow);
    s.lifter.trackHighHz = s.lifter.trackLowHz * std::exp2(1.75f);  // TrackRange 0.25
    s.lifter.longNodes = s.lifter.trackNode = s.lifter.shortNode = c.isolate ? 0.9953f : -2.0f;
    std::vector<float> l = left, r = right;
    auto core = std::make_unique<TSpectralCore>();
    core->ProcessSpectrum(l.data(), r.data(), kN, s, kFs);

    // The DC bin is never put back: the lifter gives it phase 0.
    EXPECT_GT(l[0], 0.0f);
    EXPECT_GT(r[0], 0.0f);

    const float binHz = kFs / static_cast<float>(kN);
    std::int32_t firstAbove = 1;
    while (static_cast<float>(firstAbove) * binHz < s.lifter.trackLowHz) ++firstAbove;
    ASSERT_GT(firstAbove, 1);
    int changedBelow = 0;
    for (std::int32_t i = 2; i < 2 * firstAbove; ++i) {
      if (c.restored) {
        ASSERT_EQ(l[i], left[i]) << "bin " << i / 2;
        ASSERT_EQ(r[i], right[i]) << "bin " << i / 2;
      }
      changedBelow += (l[i] != left[i]) + (r[i] != right[i]);
    }
    if (!c.restored) {
      EXPECT_GT(changedBelow, 2 * (firstAbove - 1)) << "the lifter's work stays";
    }

    // Above the limit the lifter's (and the centre stage's) work stays.
    int changedAbove = 0;
    for (std::int32_t i = 2 * firstAbove; i < kN; ++i) changedAbove += (l[i] != left[i]);
    EXPECT_GT(changedAbove, (kN - 2 * firstAbove) * 9 / 10);
  }
}
