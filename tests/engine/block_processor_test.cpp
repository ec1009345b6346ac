/*
 * Tests the block processor end to end. RunBlocks cuts a stereo stream into blocks of varying
 * length, passes each through ProcessBlock with a CountingSettings source, and stitches the
 * results back together. With both spectral stages off, the output must be the input delayed by
 * 1280 samples per 4096 of frame size and scaled by the output gain. The counters on
 * CountingSettings check how often each setting is read, and gainForBlock, keyed on the gain read
 * count, changes the gain from block to block. Mono, empty and unsupported-size blocks must come
 * back unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

#include "support/stereo_noise.h"
#include "engine/block_processor.h"
#include "platform/diagnostics.h"

using namespace corvane;

namespace {

// Hands out fixed settings and counts how often they are read.
class CountingSettings : public TSettingsSource {
 public:
  TSpectralSettings spectral;
  float gain = 1.0f;
  std::function<float(int)> gainForBlock;  // overrides `gain` when set
  // Mutable so the const read methods can count; the tests read the counters after ProcessBlock
  // returns.
  mutable int spectralReads = 0;
  mutable int gainReads = 0;

  TSpectralSettings ReadSpectralSettings() const override {
    ++spectralReads;
    return spectral;
  }
  float ReadOutputGain() const override {
    // The block number is the count of earlier gain reads. It equals the block index only while
    // the gain is read once per block, which a test below checks.
    const int block = gainReads++;
    return gainForBlock ? gainForBlock(block) : gain;
  }
};

// With both stages off, a frame passes through unchanged, leaving only the delay and the gain to
// test.
CountingSettings StagesOff() {
  CountingSettings s;
  s.spectral.centreOn = false;
  s.spectral.lifterOn = false;
  return s;
}

// A float transform pair of up to 16384 points is exact to a few 1e-6 of
// full scale.
constexpr float kRoundTrip = 4e-6f;

using Stereo = StereoSignal;

Stereo Noise(std::size_t n, unsigned seed) { return StereoNoise(n, seed, 0.5f); }

// Feeds the stream in blocks whose lengths come from `nextLength`.
Stereo RunBlocks(TBlockProcessor& processor, const Stereo& in, const TSettingsSource& settings,
                 std::int32_t n, const std::function<std::int32_t()>& nextLength) {
  Stereo out{std::vector<float>(in.left.size()), std::vector<float>(in.left.size())};
  tSmartBuffer block(true, 1);
  for (std::size_t pos = 0; pos < in.left.size();) {
    // The length is clipped to what remains of the stream, so the final block may be shorter than
    // nextLength asked for.
    const auto length =
        static_cast<std::int32_t>(std::min<std::size_t>(nextLength(), in.left.size() - pos));
    block.SetLength(length);
    std::copy_n(in.left.begin() + pos, length, block.Left());
    std::copy_n(in.right.begin() + pos, length, block.Right());
    // The last argument is 44100 at n = 4096, 88200 at 8192 and 176400 at 16384.
    processor.ProcessBlock(block, settings, n, 44100.0f * static_cast<float>(n / 4096));
    std::copy_n(block.Left(), length, out.left.begin() + pos);
    std::copy_n(block.Right(), length, out.right.begin() + pos);
    pos += length;
  }
  return out;
}

std::function<std::int32_t()> Cycle(std::vector<std::int32_t> lengths) {
  // The lambda holds its own copy of the list and counter, so each function returned by Cycle
  // starts the pattern from its first length and wraps around at the end.
  return [lengths, i = std::size_t{0}]() mutable { return lengths[i++ % lengths.size()]; };
}

std::function<std::int32_t()> RandomLengths(std::int32_t lo, std::int32_t hi, unsigned seed) {
  return [gen = std::mt19937(seed), dist = std::uniform_int_distribution<std::int32_t>(
                                        lo, hi)]() mutable { return dist(gen); };
}

struct DelayCase {
  const char* name;
  std::int32_t n;
  // A factory rather than a function, so each test run gets a length source with fresh state
  // instead of one already advanced by an earlier run.
  std::function<std::function<std::int32_t()>()> lengths;
};

void PrintTo(const DelayCase& c, std::ostream* os) { *os << c.name; }

class Delay : public ::testing::TestWithParam<DelayCase> {};

}  // namespace

TEST_P(Delay, BothStagesOffGiveTheInputDelayed) {
  const DelayCase& c = GetParam();
  TBlockProcessor processor;
  // For n = 4096 this is 1280, the overlap of 1536 less the ramp of 256; it doubles with each
  // doubling of n.
  const std::int32_t delay = 1280 * (c.n / 4096);
  CountingSettings settings = StagesOff();
  const Stereo in = Noise(static_cast<std::size_t>(3 * c.n), 17);
  const Stereo out = RunBlocks(processor, in, settings, c.n, c.lengths());
  for (std::size_t t = 0; t < in.left.size(); ++t) {
    // Before the first delay samples the processor outputs its silent history, so those outputs
    // must be zero.
    const float l = t < std::size_t(delay) ? 0.0f : in.left[t - delay];
    const float r = t < std::size_t(delay) ? 0.0f : in.right[t - delay];
    ASSERT_NEAR(out.left[t], l, kRoundTrip) << "t=" << t;
    ASSERT_NEAR(out.right[t], r, kRoundTrip) << "t=" << t;
  }
}

// Block lengths are fixed, cycling or random, shorter and longer than the frame size, so frames
// fall across block boundaries in many different ways.
INSTANTIATE_TEST_SUITE_P(
    FrameLengths, Delay,
    ::testing::Values(DelayCase{"Blocks4915", 4096, [] { return Cycle({4915}); }},
                      DelayCase{"Blocks512", 4096, [] { return Cycle({512}); }},
                      DelayCase{"RandomShort", 4096, [] { return RandomLengths(1, 3000, 1); }},
                      DelayCase{"LongThenShort", 4096,
                                [] {
                                  return Cycle({6000, 100, 3, 700});
                                }},
                      DelayCase{"Blocks9830", 8192, [] { return Cycle({9830}); }},
                      DelayCase{"RandomAt8192", 8192, [] { return RandomLengths(1, 12000, 2); }},
                      DelayCase{"Blocks19661", 16384, [] { return Cycle({19661}); }},
                      DelayCase{"RandomAt16384", 16384,
                                [] { return RandomLengths(500, 25000, 3); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BlockProcessor, GainScalesTheDelayedInput) {
  for (const float gain : {0.1f, 1.0f, 10.0f}) {
    TBlockProcessor processor;
    CountingSettings settings = StagesOff();
    settings.gain = gain;
    const Stereo in = Noise(3 * 4096, 5);
    const Stereo out = RunBlocks(processor, in, settings, 4096, Cycle({4915}));
    for (std::size_t t = 1280; t < in.left.size(); ++t) {
      // The tolerance is multiplied by the gain because the round-trip error is scaled along with
      // the signal.
      ASSERT_NEAR(out.left[t], gain * in.left[t - 1280], gain * kRoundTrip) << gain << " t=" << t;
    }
  }
}

TEST(BlockProcessor, ReadsTheGainOncePerBlockAndTheSettingsOncePerFrame) {
  struct Case {
    std::int32_t length, frames;
  };
  // Frame counts follow a 2560-sample hop: 4915 needs 2 frames, 5121 needs 3, 100 needs 1, and 19
  // whole hops need 19.
  for (const Case c : {Case{4915, 2}, Case{5121, 3}, Case{100, 1}, Case{19 * 2560, 19}}) {
    TBlockProcessor processor;
    CountingSettings settings;
    tSmartBuffer block(true, c.length);
    block.SetLength(c.length);
    processor.ProcessBlock(block, settings, 4096, 44100.0f);
    EXPECT_EQ(settings.gainReads, 1) << c.length;
    EXPECT_EQ(settings.spectralReads, c.frames) << c.length;
  }
}

TEST(BlockProcessor, ShortBlocksWithDifferentGainsDoNotClick) {
  // The gain changes at every block, so consecutive frames differ; the
  // cross-fade must carry the output smoothly over every block boundary,
  // also when blocks are shorter than the cross-fade.
  const std::size_t length = 40000;
  Stereo in{std::vector<float>(length), std::vector<float>(length)};
  for (std::size_t t = 0; t < length; ++t) {
    in.left[t] = static_cast<float>(std::sin(2.0 * std::numbers::pi * 50.0 * double(t) / 44100.0));
    in.right[t] = -in.left[t];
  }
  TBlockProcessor processor;
  CountingSettings settings = StagesOff();
  // Odd-numbered gain reads return 2, so with one read per block the gain alternates at every
  // block boundary.
  settings.gainForBlock = [](int block) { return block % 2 ? 2.0f : 1.0f; };
  const Stereo out = RunBlocks(processor, in, settings, 4096, RandomLengths(1, 3000, 9));
  // A 50 Hz sine at twice its level moves by at most 0.0143 per sample; the
  // fade between gains 1 and 2 adds at most 1/1024.
  float largest = 0.0f;
  for (std::size_t t = 1; t < length; ++t) {
    largest = std::max(largest, std::fabs(out.left[t] - out.left[t - 1]));
    largest = std::max(largest, std::fabs(out.right[t] - out.right[t - 1]));
  }
  EXPECT_LT(largest, 0.0143f + 1.0f / 1024.0f + 1e-4f);
}

TEST(BlockProcessor, LeavesMonoEmptyAndUnsupportedBlocksAsTheyAre) {
  TBlockProcessor processor;
  CountingSettings settings;
  tSmartBuffer mono(false, 5000);
  mono.SetLength(5000);
  std::fill_n(mono.Left(), 5000, 0.25f);
  processor.ProcessBlock(mono, settings, 4096, 44100.0f);
  EXPECT_EQ(mono.Left()[0], 0.25f);
  EXPECT_EQ(mono.Left()[4999], 0.25f);
  EXPECT_EQ(settings.spectralReads, 0);

  tSmartBuffer stereo(true, 5000);
  stereo.SetLength(0);
  processor.ProcessBlock(stereo, settings, 4096, 44100.0f);
  EXPECT_EQ(settings.spectralReads, 0);

  // Counting starts here, so only the three calls with rejected frame sizes are expected to
  // report.
  platform::ResetDiagnosticsForTesting();
  stereo.SetLength(5000);
  std::fill_n(stereo.Left(), 5000, 0.5f);
  // Each of these frame sizes is rejected, so the block keeps its input value and each call adds
  // one diagnostic.
  for (const std::int32_t n : {0, 3000, 32768}) {
    processor.ProcessBlock(stereo, settings, n, 44100.0f);
    EXPECT_EQ(stereo.Left()[100], 0.5f) << n;
  }
  EXPECT_EQ(platform::DiagnosticCount(), 3u);
}
