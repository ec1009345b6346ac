/*
 * Tests tSmartBuffer, a float buffer with a left channel, an optional right channel, a capacity
 * and a length within it. The tests check that storage starts at zero and is replaced with silence
 * when a length exceeds the capacity. They check that LoadFrom clips a copy to the source and
 * destination, and refuses bad arguments with exactly one diagnostic. Interleaved 16-bit data is
 * read with a scale of 32768 and written with a scale of 32767. The 16-bit writer is compared with
 * an extended-precision reference in every path and under several rounding modes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/smart_buffer.h"
#include "platform/diagnostics.h"

using namespace corvane;

namespace {

// Left frames get start, start + 1, and so on, and right frames get the same values negated, so
// with start 1 every written sample is nonzero and shows its frame and channel.
void Fill(tSmartBuffer& b, float start) {
  for (int i = 0; i < b.Length(); ++i) {
    b.Left()[i] = start + i;
    if (b.Stereo()) b.Right()[i] = -(start + i);
  }
}

}  // namespace

TEST(SmartBuffer, NewStorageIsZeroAndCapacityOnlyGrows) {
  tSmartBuffer b(true, 16);
  EXPECT_EQ(b.Capacity(), 16);
  EXPECT_EQ(b.Length(), 0);
  b.SetLength(16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(b.Left()[i] + b.Right()[i], 0.0f);
  Fill(b, 1);
  b.SetLength(8);  // within the capacity: samples kept
  EXPECT_EQ(b.Capacity(), 16);
  EXPECT_EQ(b.Left()[3], 4.0f);
  b.SetLength(32);  // beyond it: new, silent storage
  EXPECT_EQ(b.Capacity(), 32);
  EXPECT_EQ(b.Left()[3], 0.0f);
  EXPECT_EQ(b.ChannelData(0), b.Left());
  EXPECT_EQ(b.ChannelData(1), b.Right());
}

// Switching to stereo keeps capacity and length, while MatchFormat takes the other buffer's
// layout, capacity and length, here growing 10 to 40.
TEST(SmartBuffer, LayoutSwitchAndMatchFormat) {
  tSmartBuffer b(false, 10);
  EXPECT_EQ(b.Right(), nullptr);
  b.SetLength(5);
  b.SetStereo(true);
  EXPECT_NE(b.Right(), nullptr);
  EXPECT_EQ(b.Capacity(), 10);
  EXPECT_EQ(b.Length(), 5);

  tSmartBuffer other(false, 40);
  other.SetLength(25);
  b.MatchFormat(other);
  EXPECT_FALSE(b.Stereo());
  EXPECT_EQ(b.Capacity(), 40);
  EXPECT_EQ(b.Length(), 25);

  tSmartBuffer empty(true, 0);
  EXPECT_EQ(empty.Left(), nullptr);
  empty.Clear();  // no storage: nothing to do, no crash
  empty.FreeStorage();
  EXPECT_EQ(empty.Capacity(), 0);
}

// channel 0 copies the source's left into both destination channels, 1 copies its right into both,
// and 2 copies each channel into its own. With grow, the length becomes at least to + copied,
// within capacity: count 0 at to 12 gives length 12.
struct LoadFromCase {
  const char* name;
  bool destStereo;
  int destCapacity, destLength;
  bool srcStereo;
  int srcLength;
  int channel, from, count, to;
  bool grow;
  int copied;  // frames expected to change
  int lengthAfter;
  float firstLeft, firstRight;  // destination values at `to` after the copy
};

class SmartBufferLoadFrom : public ::testing::TestWithParam<LoadFromCase> {};

TEST_P(SmartBufferLoadFrom, CopiesTheClippedRange) {
  const auto& c = GetParam();
  tSmartBuffer src(c.srcStereo, 200);
  src.SetLength(c.srcLength);
  Fill(src, 1);  // left 1, 2, 3...; right -1, -2, -3...
  tSmartBuffer dst(c.destStereo, c.destCapacity);
  dst.SetLength(c.destLength);
  dst.LoadFrom(src, c.channel, c.from, c.count, c.to, c.grow);
  EXPECT_EQ(dst.Length(), c.lengthAfter);
  if (c.copied > 0) {
    EXPECT_EQ(dst.Left()[c.to], c.firstLeft);
    if (c.destStereo) {
      EXPECT_EQ(dst.Right()[c.to], c.firstRight);
    }
    // The copy must stop after exactly `copied` frames: its last frame holds a nonzero Fill value
    // and the next still holds new storage's zero, checked only within capacity.
    const int last = c.to + c.copied - 1;
    EXPECT_NE(dst.Left()[last], 0.0f);
    if (last + 1 < dst.Capacity()) {
      EXPECT_EQ(dst.Left()[last + 1], 0.0f);
    }
  }
}

// ClippedToCapacityWithGrow asks for 100 frames at 4900 of a 4915 capacity, so 15 are copied and
// the length becomes 4915. ClippedToLengthWithoutGrow asks for 100 at 20 of length 30, so 10 are
// copied. RightIntoBothChannels reads the source's right frame 3, which is -4.
INSTANTIATE_TEST_SUITE_P(
    Cases, SmartBufferLoadFrom,
    ::testing::Values(
        LoadFromCase{"ChannelForChannel", true, 50, 50, true, 20, 2, 0, 20, 0, false, 20, 50, 1,
                     -1},
        LoadFromCase{"FromAtSourceLength", true, 50, 50, true, 10, 2, 10, 5, 0, false, 0, 50, 0, 0},
        LoadFromCase{"FromAtSourceLengthGrow", true, 50, 7, true, 10, 2, 10, 5, 0, true, 0, 7, 0,
                     0},
        LoadFromCase{"ClippedToCapacityWithGrow", true, 4915, 0, true, 150, 2, 0, 100, 4900, true,
                     15, 4915, 1, -1},
        LoadFromCase{"ClippedToLengthWithoutGrow", true, 100, 30, true, 150, 2, 0, 100, 20, false,
                     10, 30, 1, -1},
        LoadFromCase{"RightIntoBothChannels", true, 50, 50, true, 20, 1, 3, 5, 2, false, 5, 50, -4,
                     -4},
        LoadFromCase{"LeftIntoBothChannels", true, 50, 50, true, 20, 0, 3, 5, 2, false, 5, 50, 4,
                     4},
        LoadFromCase{"MonoSourceChannelOneReadsMono", true, 50, 50, false, 20, 1, 3, 5, 2, false, 5,
                     50, 4, 4},
        LoadFromCase{"MonoSourceIntoStereo", true, 50, 50, false, 20, 2, 0, 5, 0, false, 5, 50, 1,
                     1},
        LoadFromCase{"StereoIntoMono", false, 50, 50, true, 20, 2, 0, 5, 0, false, 5, 50, 1, 0},
        LoadFromCase{"ZeroCountWithGrowSetsLength", true, 50, 3, true, 20, 2, 0, 0, 12, true, 0, 12,
                     0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Frames 0..7 go onto 2..9 of the same buffer. A front-to-back copy would reread overwritten
// frames and give 1, 2, 1, 2, 1, 2 and so on, so the expected result shows that every source frame
// is read before it is overwritten.
TEST(SmartBuffer, LoadFromWithinOneBufferIsOverlapSafe) {
  tSmartBuffer b(false, 10);
  b.SetLength(10);
  Fill(b, 1);
  b.LoadFrom(b, 0, 8, 2, false);
  EXPECT_EQ(std::vector<float>(b.Left(), b.Left() + 10),
            (std::vector<float>{1, 2, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(SmartBuffer, LoadFromRefusesBadArgumentsWithAMessage) {
  tSmartBuffer src(true, 10);
  src.SetLength(10);
  tSmartBuffer dst(true, 10);
  dst.SetLength(10);
  Fill(dst, 1);
  struct Bad {
    int channel, from, to;
    EngineStatus status;
  };
  for (const Bad& bad : {Bad{2, -3, 0, EngineStatus::kCopyBeforeSourceStart},
                         Bad{2, 0, -1, EngineStatus::kCopyBeforeDestinationStart},
                         Bad{3, 0, 0, EngineStatus::kCopyChannelUnknown},
                         Bad{-1, 0, 0, EngineStatus::kCopyChannelUnknown}}) {
    // Reset for each case, so the count below belongs to this single call.
    platform::ResetDiagnosticsForTesting();
    EXPECT_EQ(dst.LoadFrom(src, bad.channel, bad.from, 5, bad.to, true), bad.status);
    // One message in words, counted; nothing copied, the length kept.
    EXPECT_EQ(platform::DiagnosticCount(), 1u);
    EXPECT_STREQ(platform::LastDiagnostic(), EngineStatusText(bad.status));
    EXPECT_EQ(dst.Length(), 10);
    EXPECT_EQ(dst.Left()[0], 1.0f);
  }
  EXPECT_EQ(dst.LoadFrom(src, 2, 0, 5, 0, true), EngineStatus::kOk);
}

// 32767 reads as 32767/32768 = 0.999969482421875 and is written back as 32766, and -32768 reads as
// -1.0 and is written back as -32767, so a round trip at full scale is not exact.
TEST(SmartBuffer, Pcm16ReadsWithScale32768AndWritesWithScale32767) {
  const std::int16_t in[] = {32767, -32768, 0, 16384};
  tSmartBuffer b(true, 0);
  b.LoadFromInterleaved(in, kSamplePcm16, 2, 2, true);
  EXPECT_EQ(b.Left()[0], 0.999969482421875f);
  EXPECT_EQ(b.Right()[0], -1.0f);
  EXPECT_EQ(b.Right()[1], 0.5f);
  std::int16_t out[4] = {};
  b.StoreToInterleaved(out, kSamplePcm16, 2, 2);
  EXPECT_EQ(out[0], 32766);
  EXPECT_EQ(out[1], -32767);
  EXPECT_EQ(out[3], 16384);  // 0.5 * 32767 = 16383.5 rounds to even
}

// -1.0 gives -32767 by the 32767 scale, yet inputs beyond full scale, infinities included, clamp
// to -32768 or 32767.
TEST(SmartBuffer, Pcm16WriteSaturatesInsteadOfWrapping) {
  struct Case {
    float in;
    std::int16_t out;
  };
  const Case cases[] = {{1.5f, 32767},
                        {-1.5f, -32768},
                        {1.0f, 32767},
                        {-1.0f, -32767},
                        {1e30f, 32767},
                        {-1e30f, -32768},
                        {std::numeric_limits<float>::quiet_NaN(), 0},
                        {std::numeric_limits<float>::infinity(), 32767},
                        {-std::numeric_limits<float>::infinity(), -32768}};
  for (const auto& c : cases) EXPECT_EQ(FloatToPcm16(c.in), c.out) << c.in;
}

TEST(SmartBuffer, InterleavedLayoutsRoundTrip) {
  // Mono 16-bit into a stereo buffer without adapting: both channels equal.
  const std::int16_t mono[] = {100, -200, 300};
  tSmartBuffer b(true, 0);
  b.LoadFromInterleaved(mono, kSamplePcm16, 1, 3, false);
  ASSERT_TRUE(b.Stereo());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(b.Left()[i], b.Right()[i]);
  EXPECT_EQ(b.Left()[1], -200.0f / 32768.0f);

  // Float stereo is copied bit for bit, both ways; kind 0 is handled as float.
  const float stereo[] = {0.1f, -0.2f, 1.5f, -7.0f};
  for (int kind : {kSampleFloat32, kSampleUnsupported}) {
    tSmartBuffer f(false, 0);
    f.LoadFromInterleaved(stereo, kind, 2, 2, true);
    EXPECT_TRUE(f.Stereo());
    float back[4] = {};
    f.StoreToInterleaved(back, kind, 2, 2);
    EXPECT_EQ(std::vector<float>(back, back + 4), std::vector<float>(stereo, stereo + 4));
  }

  // A mono buffer written to a stereo destination duplicates its channel.
  tSmartBuffer m(false, 0);
  m.LoadFromInterleaved(stereo, kSampleFloat32, 2, 2, false);  // keeps the left samples
  float dup[4] = {};
  m.StoreToInterleaved(dup, kSampleFloat32, 2, 2);
  EXPECT_EQ(std::vector<float>(dup, dup + 4), (std::vector<float>{0.1f, 0.1f, 1.5f, 1.5f}));
}

TEST(SmartBuffer, StoreWritesOnlyLengthFrames) {
  const float in[] = {1, 2, 3, 4};
  tSmartBuffer b(true, 0);
  b.LoadFromInterleaved(in, kSampleFloat32, 2, 2, true);
  b.SetLength(1);
  float out[6] = {9, 9, 9, 9, 9, 9};
  // Only Length() frames, here 1, are written although 3 are asked for; the rest of the
  // destination keeps its 9s.
  b.StoreToInterleaved(out, kSampleFloat32, 2, 3);
  EXPECT_EQ(std::vector<float>(out, out + 6), (std::vector<float>{1, 2, 9, 9, 9, 9}));
  b.StoreToInterleaved(out, kSampleFloat32, 2, 0);  // nothing at all
  // A negative frame count loads nothing and leaves the length at 0.
  b.LoadFromInterleaved(in, kSampleFloat32, 2, -5, true);
  EXPECT_EQ(b.Length(), 0);
}

namespace {

// 16-bit writing as first built: the product in extended precision, rounded
// to nearest with halves to even, saturated; NaN gives 0.
std::int16_t ExtendedPcm16(float x) {
  // The product of a 24-bit float significand and 32767 fits in 39 bits, so it is exact and
  // nearbyint does the only rounding.
  const long double scaled = static_cast<long double>(x) * 32767.0L;
  if (std::isnan(scaled)) return 0;
  const long double r = std::nearbyint(scaled);  // the default mode: halves to even
  // Clamping before the cast gives out-of-range values and infinities -32768 or 32767 instead of
  // an out-of-range conversion.
  return static_cast<std::int16_t>(std::clamp(r, -32768.0L, 32767.0L));
}

// Floats at and around every step and every half step of the 16-bit scale
// (where rounding decides), beyond full scale, and the special values.
std::vector<float> Pcm16Boundaries() {
  std::vector<float> v;
  // Runs two steps past full scale on each side; each k and k + 0.5 is divided by 32767, and that
  // float and its two neighbours put products just below, on and above each rounding boundary.
  for (int k = -32770; k <= 32770; ++k) {
    for (double t : {double(k), k + 0.5}) {
      const float x = static_cast<float>(t / 32767.0);
      v.insert(v.end(), {std::nextafter(x, -INFINITY), x, std::nextafter(x, INFINITY)});
    }
  }
  for (float x : {0.0f, -0.0f, 1e-45f, -1e-45f, 1e30f, -1e30f, INFINITY, -INFINITY, NAN})
    v.push_back(x);
  return v;
}

}  // namespace

TEST(SmartBuffer, Pcm16WriteRoundsLikeExtendedPrecisionInEveryPathAndRoundingMode) {
  const std::vector<float> values = Pcm16Boundaries();
  const auto n = static_cast<std::int32_t>(values.size());
  std::vector<std::int16_t> expected(values.size());
  // Computed once, before any mode change, so every expected value follows rounding to nearest.
  std::transform(values.begin(), values.end(), expected.begin(), ExtendedPcm16);
  tSmartBuffer stereo(true, n);
  stereo.SetLength(n);
  std::copy(values.begin(), values.end(), stereo.Left());
  // The right channel holds the values reversed, so value i is checked at frame size - 1 - i
  // there.
  std::reverse_copy(values.begin(), values.end(), stereo.Right());
  tSmartBuffer mono(false, n);
  mono.SetLength(n);
  std::copy(values.begin(), values.end(), mono.Left());

  // The unit's rounding mode set by a shell must not change a sample.
  for (int mode : {FE_TONEAREST, FE_UPWARD, FE_TOWARDZERO}) {
    // Asserted so that a refused mode cannot leave the loop checking the default mode.
    ASSERT_EQ(std::fesetround(mode), 0);
    std::vector<std::int16_t> inter(2 * values.size()), single(values.size());
    stereo.StoreToInterleaved(inter.data(), kSamplePcm16, 2, n);
    mono.StoreToInterleaved(single.data(), kSamplePcm16, 1, n);
    // Restored right after the two stores, so the scalar FloatToPcm16 calls in the check run under
    // rounding to nearest.
    std::fesetround(FE_TONEAREST);
    for (std::size_t i = 0; i < values.size(); ++i) {
      const std::int16_t want = expected[i];
      if (inter[2 * i] != want || inter[2 * (values.size() - 1 - i) + 1] != want ||
          single[i] != want || FloatToPcm16(values[i]) != want) {
        FAIL() << values[i] << " should give " << want << " (rounding mode " << mode << "): left "
               << inter[2 * i] << ", right " << inter[2 * (values.size() - 1 - i) + 1] << ", mono "
               << single[i] << ", one sample " << FloatToPcm16(values[i]);
      }
    }
  }
}

TEST(SmartBuffer, Pcm16ReadAndFloatLayoutsAgreeWithTheScalarRules) {
  // Every 16-bit value, in both channels and at every offset the four-frame
  // steps can leave (odd lengths end with single frames).
  std::vector<std::int16_t> in(2 * 65537);
  // 7919 is odd, so i * 7919 covers every residue mod 65536 over 65536 consecutive indices; the
  // even indices read as left give the even values, and the odd indices read as right give the odd
  // ones.
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<std::int16_t>(i * 7919u);
  // After the four-frame steps these lengths leave 1, 3 and 2 frames.
  for (std::int32_t frames : {65537, 3, 6}) {
    tSmartBuffer b(true, 0);
    b.LoadFromInterleaved(in.data(), kSamplePcm16, 2, frames, true);
    for (std::int32_t i = 0; i < frames; ++i) {
      // Dividing by a power of two is exact, so equality is required.
      ASSERT_EQ(b.Left()[i], in[2 * static_cast<std::size_t>(i)] / 32768.0f);
      ASSERT_EQ(b.Right()[i], in[2 * static_cast<std::size_t>(i) + 1] / 32768.0f);
    }
    std::vector<float> floats(2 * static_cast<std::size_t>(frames));
    b.StoreToInterleaved(floats.data(), kSampleFloat32, 2, frames);
    tSmartBuffer c(true, 0);
    c.LoadFromInterleaved(floats.data(), kSampleFloat32, 2, frames, true);
    // memcmp compares bit patterns, so the float round trip must reproduce every sample bit for
    // bit.
    ASSERT_EQ(std::memcmp(c.Left(), b.Left(), sizeof(float) * static_cast<std::size_t>(frames)), 0);
    ASSERT_EQ(std::memcmp(c.Right(), b.Right(), sizeof(float) * static_cast<std::size_t>(frames)),
              0);
    for (std::int32_t i = 0; i < frames; ++i) {
      ASSERT_EQ(floats[2 * static_cast<std::size_t>(i)], b.Left()[i]);
      ASSERT_EQ(floats[2 * static_cast<std::size_t>(i) + 1], b.Right()[i]);
    }
  }
}
