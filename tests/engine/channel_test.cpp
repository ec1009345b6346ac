#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "support/stereo_noise.h"
#include "engine/buffer_calculator.h"
#include "engine/channel.h"
#include "engine/smart_buffer.h"

using namespace corvane;

namespace {

// A small frame keeps the fixtures readable: N = 64 gives overlap 24, ramps
// of 4, hop 40, a cross-fade of 16 and a delay of 20.
constexpr std::int32_t kN = 64;
constexpr std::int32_t kDelay = 20;
constexpr std::int32_t kFade = 16;

using Stream = StereoSignal;

Stream Noise(std::size_t n, unsigned seed) { return StereoNoise(n, seed, 1.0f); }

// Runs the stream through the channel in blocks of the given lengths (the
// pattern repeats). Every frame is scaled by frameGain(frame number in the
// stream) and not transformed, so a gain of 1 everywhere must give the input
// delayed by kDelay.
Stream RunChannel(
    TChannel& channel, const Stream& in, const std::vector<std::int32_t>& pattern,
    const std::function<float(int)>& frameGain = [](int) { return 1.0f; }) {
  tBufferCalculator calc;
  tSmartBuffer block(true, 1);
  Stream out{std::vector<float>(in.left.size()), std::vector<float>(in.left.size())};
  const std::int32_t n = channel.FrameSize();
  std::size_t pos = 0;
  int frame = 0;
  for (std::size_t b = 0; pos < in.left.size(); ++b) {
    const auto length = static_cast<std::int32_t>(
        std::min<std::size_t>(pattern[b % pattern.size()], in.left.size() - pos));
    block.SetLength(length);
    std::copy_n(in.left.begin() + pos, length, block.Left());
    std::copy_n(in.right.begin() + pos, length, block.Right());
    calc.Configure(length, n, channel.OverlapLength());
    for (std::int32_t f = 1; f <= calc.FrameCount(); ++f) {
      channel.LoadFrame(calc, f, block);
      channel.Scale(frameGain(frame++) * static_cast<float>(n / 2));
      channel.StoreFrame(calc, f, block);
    }
    std::copy_n(block.Left(), length, out.left.begin() + pos);
    std::copy_n(block.Right(), length, out.right.begin() + pos);
    pos += length;
  }
  return out;
}

void ExpectDelayed(const Stream& in, const Stream& out, std::int32_t delay) {
  for (std::size_t t = 0; t < out.left.size(); ++t) {
    const float l = t < std::size_t(delay) ? 0.0f : in.left[t - delay];
    const float r = t < std::size_t(delay) ? 0.0f : in.right[t - delay];
    ASSERT_NEAR(out.left[t], l, 1e-6f) << "t=" << t;
    ASSERT_NEAR(out.right[t], r, 1e-6f) << "t=" << t;
  }
}

struct PatternCase {
  const char* name;
  std::vector<std::int32_t> pattern;
};

const PatternCase kPatterns[] = {
    {"WholeFrames", {64}},
    {"Hops", {40}},
    {"SingleSamples", {1}},
    {"ShorterThanTheCrossFade", {7, 3, 11}},
    {"AroundTheHop", {39, 40, 41, 1, 63, 64, 65}},
    {"LongThenShort", {500, 5, 2, 9}},
    {"Long", {1000}},
};

void PrintTo(const PatternCase& c, std::ostream* os) { *os << c.name; }

class ChannelPatterns : public ::testing::TestWithParam<PatternCase> {};

}  // namespace

TEST_P(ChannelPatterns, UntouchedFramesGiveTheInputDelayed) {
  TChannel channel(true, 0.375f, 0.0625f, kN);
  channel.SetStereo(true);
  ASSERT_EQ(channel.Delay(), kDelay);
  const Stream in = Noise(1200, 7);
  ExpectDelayed(in, RunChannel(channel, in, GetParam().pattern), kDelay);
}

TEST_P(ChannelPatterns, FramesThatDifferAreFadedIntoEachOtherWithoutAJump) {
  // A constant input whose frames are scaled 1, 2, 1, 2, ...: every change
  // of frame is a cross-fade, so the output moves by at most one fade step
  // per sample, however short the blocks.
  TChannel channel(true, 0.375f, 0.0625f, kN);
  channel.SetStereo(true);
  const Stream in{std::vector<float>(1200, 1.0f), std::vector<float>(1200, -1.0f)};
  const Stream out =
      RunChannel(channel, in, GetParam().pattern, [](int f) { return f % 2 ? 2.0f : 1.0f; });
  float largest = 0.0f;
  for (std::size_t t = 200; t + 1 < out.left.size(); ++t) {
    ASSERT_GE(out.left[t], 1.0f - 1e-5f);
    ASSERT_LE(out.left[t], 2.0f + 1e-5f);
    largest = std::max(largest, std::fabs(out.left[t + 1] - out.left[t]));
    largest = std::max(largest, std::fabs(out.right[t + 1] - out.right[t]));
  }
  EXPECT_LE(largest, 1.0f / kFade + 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(BlockLengths, ChannelPatterns, ::testing::ValuesIn(kPatterns),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Channel, FrameIsTheLastNInputSamplesWithRampedEdges) {
  // Blocks of 10 samples of x[t] = t + 1: each frame ends at its block's end
  // and reaches back through the history, across several blocks.
  TChannel channel(true, 0.375f, 0.0625f, kN);
  channel.SetStereo(false);
  tBufferCalculator calc;
  tSmartBuffer block(false, 10);
  block.SetLength(10);
  for (int b = 0; b < 12; ++b) {
    for (int i = 0; i < 10; ++i) block.Left()[i] = static_cast<float>(10 * b + i + 1);
    calc.Configure(10, kN, channel.OverlapLength());
    ASSERT_EQ(calc.FrameCount(), 1);
    channel.LoadFrame(calc, 1, block);
    const float* w = channel.Work().Left();
    const std::int32_t end = 10 * (b + 1);  // stream position after the block
    for (std::int32_t i = 0; i < kN; ++i) {
      const std::int32_t t = end - kN + i;
      const float x = t < 0 ? 0.0f : static_cast<float>(t + 1);
      float ramp = 1.0f;
      if (i < 4) ramp = static_cast<float>(i) / 4.0f;
      if (i >= kN - 4) ramp = static_cast<float>(kN - 1 - i) / 4.0f;
      ASSERT_FLOAT_EQ(w[i], x * ramp) << "block " << b << " i=" << i;
    }
    channel.StoreFrame(calc, 1, block);
  }
}

TEST(Channel, SecondFrameOfA4915BlockOverwritesTheSharedSpanFadingFromTheFirst) {
  // N = 4096: frame 1 writes positions 0..2559, frame 2 positions
  // 2355..4914, its cross-fade (1024 samples) starting from what frame 1
  // wrote there. A constant input, frames scaled 3 and 5, makes each
  // frame's share visible.
  TChannel channel(true, 0.375f, 0.0625f, 4096);
  channel.SetStereo(true);
  tBufferCalculator calc;
  calc.Configure(4915, 4096, channel.OverlapLength());
  ASSERT_EQ(calc.FrameCount(), 2);
  tSmartBuffer block(true, 4915);
  const auto fill = [&] {
    block.SetLength(4915);
    std::fill_n(block.Left(), 4915, 1.0f);
    std::fill_n(block.Right(), 4915, 1.0f);
  };
  const auto frame = [&](std::int32_t f, float gain) {
    channel.LoadFrame(calc, f, block);
    channel.Scale(gain * 2048.0f);
    channel.StoreFrame(calc, f, block);
  };
  fill();
  frame(1, 1.0f);
  frame(2, 1.0f);  // the history and the previous frame now hold ones

  fill();
  frame(1, 3.0f);
  const float* out = block.Left();
  EXPECT_FLOAT_EQ(out[0], 1.0f);
  EXPECT_NEAR(out[512], 2.0f, 1e-5f);
  EXPECT_FLOAT_EQ(out[2559], 3.0f);
  EXPECT_FLOAT_EQ(out[2560], 1.0f);  // not yet written: still the input
  std::vector<float> first(out, out + 2560);

  frame(2, 5.0f);
  for (int p = 0; p < 2355; ++p) ASSERT_EQ(out[p], first[p]) << p;
  for (int k = 0; k < 1024; ++k) {
    ASSERT_NEAR(out[2355 + k], 3.0f + 2.0f * static_cast<float>(k) / 1024.0f, 1e-5f) << k;
  }
  for (int p = 3379; p < 4915; ++p) ASSERT_FLOAT_EQ(out[p], 5.0f) << p;
}

TEST(Channel, ClearAndAGrownFrameStartFromSilence) {
  const Stream in = Noise(600, 3);
  struct Case {
    const char* name;
    std::function<void(TChannel&)> restart;
    std::int32_t delay;
  };
  const Case cases[] = {
      {"Clear", [](TChannel& c) { c.Clear(); }, kDelay},
      {"LargerFrame", [](TChannel& c) { c.SetFrameSize(2 * kN); }, 2 * kDelay},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TChannel channel(true, 0.375f, 0.0625f, kN);
    channel.SetStereo(true);
    RunChannel(channel, Noise(600, 11), {50});
    c.restart(channel);
    const Stream out = RunChannel(channel, in, {50});
    for (std::int32_t t = 0; t < c.delay; ++t) {
      ASSERT_EQ(out.left[t], 0.0f) << t;
      ASSERT_EQ(out.right[t], 0.0f) << t;
    }
    ExpectDelayed(in, out, c.delay);
  }
}

TEST(Channel, SizesFollowTheFrameLength) {
  struct Case {
    std::int32_t n, overlap, ramp;
  };
  for (const Case c : {Case{4096, 1536, 256}, Case{8192, 3072, 512}, Case{16384, 6144, 1024}}) {
    TChannel channel(true, 0.375f, 0.0625f, 4096);
    channel.SetFrameSize(c.n);
    EXPECT_EQ(channel.OverlapLength(), c.overlap);
    EXPECT_EQ(channel.RampLength(), c.ramp);
    EXPECT_EQ(channel.Delay(), c.overlap - c.ramp);
    EXPECT_GE(channel.Work().Capacity(), c.n + 4);
    EXPECT_EQ(channel.Work().Length(), c.n + 2);
    EXPECT_EQ(channel.InputTail().Length(), c.n);
    EXPECT_EQ(channel.OutputTail().Length(), c.n);
    EXPECT_EQ(channel.CheckFailures(), 0u);
  }
}
