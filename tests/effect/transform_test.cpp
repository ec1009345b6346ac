/*
 * Runs audio through TCorvane::TransformInPlace and checks the result end to end. With both stages
 * off, the output must be the input delayed by the latency of the mode chosen on the first call.
 * With the centre stage on, centred or one-sided signals must be removed or kept. Helpers build
 * noise or tones, feed them in buffers of fixed or random lengths, and compare the output with a
 * delayed copy of the input. Further tests cover 16-bit conversion, stopping and rate changes
 * mid-stream, formats that cannot be converted, and calls turned away while another transform runs
 * on the same effect.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

#include "effect/corvane.h"
#include "params/parameters.h"
#include "platform/diagnostics.h"
#include "support/wave_format.h"

using namespace corvane;

namespace {

// A float transform pair of up to 16384 points is exact to a few 1e-6 of
// full scale.
constexpr float kRoundTrip = 4e-6f;

// Sets the input format as a shell would, unchecked.
void SetFormat(TCorvane& effect, int tag, int channels, int rate, int bits) {
  const CorvaneWaveFormat format = MakeWaveFormat(tag, channels, rate, bits);
  // CheckInputFormat is not called first, so formats the effect would refuse still reach
  // SetInputFormat; the tests on unconvertible formats rely on this.
  effect.SetInputFormat(&format);
}

constexpr int kTagPcm = CORVANE_WAVE_FORMAT_PCM;
constexpr int kTagFloat = CORVANE_WAVE_FORMAT_IEEE_FLOAT;

void SetFloatStereo(TCorvane& effect, int rate) { SetFormat(effect, kTagFloat, 2, rate, 32); }

// With both stages off the effect is a pure delay times the gain, which is what the delay tests
// compare against.
void StagesOff(TCorvane& effect) {
  effect.SetCentreEnabled(false);
  effect.SetLifterEnabled(false);
}

// Interleaved stereo float samples.
std::vector<float> Noise(std::size_t frames, unsigned seed, float amplitude = 0.5f) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> dist(-amplitude, amplitude);
  std::vector<float> v(2 * frames);
  for (auto& x : v) x = dist(gen);
  return v;
}

// Sums of sines, identical or left-only, interleaved.
std::vector<float> Tones(std::size_t frames, bool rightToo) {
  std::vector<float> v(2 * frames);
  for (std::size_t t = 0; t < frames; ++t) {
    const double x = double(t) / 44100.0;
    // 330, 1250 and 4100 Hz all lie between the default cutoffs of 100 and 32000 Hz, so the whole
    // signal sits in the centre stage's band. The sum peaks at no more than 0.45.
    const double s = 0.2 * std::sin(2 * std::numbers::pi * 330.0 * x) +
                     0.15 * std::sin(2 * std::numbers::pi * 1250.0 * x + 0.3) +
                     0.1 * std::sin(2 * std::numbers::pi * 4100.0 * x + 1.1);
    v[2 * t] = static_cast<float>(s);
    v[2 * t + 1] = rightToo ? static_cast<float>(s) : 0.0f;
  }
  return v;
}

using Lengths = std::function<std::int32_t(std::size_t call)>;

// Hands the samples to the effect in place, in buffers of the given lengths.
template <typename Sample>
void Stream(TCorvane& effect, std::vector<Sample>& data, int channels, const Lengths& lengths) {
  const std::size_t frames = data.size() / static_cast<std::size_t>(channels);
  std::size_t pos = 0;
  for (std::size_t call = 0; pos < frames; ++call) {
    // The last call is cut to the frames that remain, but lengths(call) is still asked, so a
    // Random pattern keeps advancing its generator.
    const auto n = static_cast<std::int32_t>(std::min<std::size_t>(lengths(call), frames - pos));
    // A failed ASSERT here returns from Stream only; the calling test goes on to its own checks.
    ASSERT_EQ(effect.TransformInPlace(data.data() + pos * channels, n), 0);
    pos += static_cast<std::size_t>(n);
  }
}

Lengths Fixed(std::int32_t n) {
  return [n](std::size_t) { return n; };
}

Lengths Random(std::int32_t lo, std::int32_t hi, unsigned seed, std::int32_t first = 0) {
  // The lambda captures by value and is not mutable, so it cannot advance a generator it holds by
  // value. The shared_ptr lets every copy of the std::function draw from one sequence.
  auto gen = std::make_shared<std::mt19937>(seed);
  return [=](std::size_t call) {
    // A positive first fixes the length of the first call, and that call decides the transform
    // mode. Later lengths are drawn uniformly from lo..hi inclusive.
    if (call == 0 && first > 0) return first;
    return std::uniform_int_distribution<std::int32_t>(lo, hi)(*gen);
  };
}

// out[t] must be in[t - delay] (silence before), in both channels.
void ExpectDelayed(const std::vector<float>& in, const std::vector<float>& out, std::size_t delay,
                   float gain = 1.0f, std::size_t from = 0) {
  const std::size_t frames = in.size() / 2;
  for (std::size_t t = from; t < frames; ++t) {
    for (std::size_t c = 0; c < 2; ++c) {
      // Frames before from + delay must be silent. For example, with from 0 and delay 6195, frame
      // 6195 must equal input frame 0.
      const float expected = t < from + delay ? 0.0f : gain * in[2 * (t - delay) + c];
      // The tolerance scales with the gain, so a gain of 10 allows 10 × 4e-6.
      ASSERT_NEAR(out[2 * t + c], expected, std::max(gain, 1.0f) * kRoundTrip)
          << "frame " << t << " channel " << c;
    }
  }
}

std::size_t Latency(const TCorvane& effect) {
  // 1280 frames per rate factor, plus one block when re-blocking. At 44100 Hz this is 6195 frames
  // when re-blocking and 1280 when direct. An undecided mode yields the direct value, so call this
  // only after streaming.
  const std::size_t own = static_cast<std::size_t>(1280 * effect.RateFactor());
  return effect.TransformMode() == TCorvane::kModeReblocking
             ? own + static_cast<std::size_t>(effect.BlockLength())
             : own;
}

double Rms(const std::vector<float>& v, std::size_t fromFrame, int channel) {
  double sum = 0.0;
  std::size_t count = 0;
  for (std::size_t t = fromFrame; 2 * t < v.size(); ++t, ++count) {
    sum += double(v[2 * t + channel]) * v[2 * t + channel];
  }
  return std::sqrt(sum / double(std::max<std::size_t>(count, 1)));
}

struct DelayCase {
  const char* name;
  int rate;
  std::function<Lengths(std::int32_t blockLength)> lengths;
  bool direct;
};

void PrintTo(const DelayCase& c, std::ostream* os) { *os << c.name; }

class TransformDelay : public ::testing::TestWithParam<DelayCase> {};

std::vector<DelayCase> DelayCases() {
  std::vector<DelayCase> cases;
  const std::pair<int, const char*> rates[] = {{44100, "44k"}, {96000, "96k"}, {192000, "192k"}};
  // DelayCase keeps a raw const char*, so the names must outlive the cases. Reserving stops
  // push_back from reallocating and moving inline short strings, which would leave earlier c_str
  // pointers dangling; the 21 cases fit within 64.
  static std::vector<std::string> names;  // keeps the case names alive
  names.reserve(64);
  for (const auto& [rate, rateName] : rates) {
    const auto add = [&](const char* what, std::function<Lengths(std::int32_t)> lengths,
                         bool direct) {
      names.push_back(std::string(what) + "At" + rateName);
      cases.push_back({names.back().c_str(), rate, std::move(lengths), direct});
    };
    add(
        "SingleFrames", [](std::int32_t) { return Fixed(1); }, false);
    add(
        "Buffers512", [](std::int32_t) { return Fixed(512); }, false);
    add(
        "Buffers4915", [](std::int32_t) { return Fixed(4915); }, false);
    // 4916 is one frame more than the 4915-frame block at 44100 Hz, so the first call picks direct
    // mode there. The 9830 and 19661 blocks at the higher rates make the same length re-block.
    add(
        "Buffers4916", [](std::int32_t) { return Fixed(4916); }, rate == 44100);
    // A first call of bl / 2 is shorter than a block and picks re-blocking, and later calls of up
    // to 2 × bl leave that mode in place.
    add(
        "RandomLengths", [](std::int32_t bl) { return Random(1, 2 * bl, 4, bl / 2); }, false);
    // A first call of bl + 1000 picks direct mode, and it holds through the later calls of at most
    // 700 frames.
    add(
        "LongThenShort", [](std::int32_t bl) { return Random(1, 700, 5, bl + 1000); }, true);
    add(
        "LongThenRandom", [](std::int32_t bl) { return Random(1, 3 * bl, 6, 2 * bl); }, true);
  }
  return cases;
}

}  // namespace

TEST_P(TransformDelay, BothStagesOffGiveTheInputDelayedByTheModesLatency) {
  const DelayCase& c = GetParam();
  TCorvane effect;
  SetFloatStereo(effect, c.rate);
  StagesOff(effect);
  // The latency comes from the case's expected mode, not from the effect's, so a wrong mode
  // decision also shows up as a wrong delay.
  const std::size_t latency =
      static_cast<std::size_t>(1280 * effect.RateFactor() + (c.direct ? 0 : effect.BlockLength()));
  // Three frame lengths past the latency, so the check covers a stream that has long since filled.
  const std::vector<float> in =
      Noise(latency + 3 * static_cast<std::size_t>(effect.FrameLength()), 21);
  std::vector<float> out = in;
  Stream(effect, out, 2, c.lengths(effect.BlockLength()));
  EXPECT_EQ(effect.TransformMode(), c.direct ? TCorvane::kModeDirect : TCorvane::kModeReblocking);
  ExpectDelayed(in, out, latency);
}

INSTANTIATE_TEST_SUITE_P(Patterns, TransformDelay, ::testing::ValuesIn(DelayCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Transform, GainParameterScalesTheDelayedInput) {
  struct Case {
    float value, factor;
  };
  // Values 0, 0.5 and 1 scale the signal by 0.1, 1 and 10, which fits 10^(2v - 1).
  for (const Case c : {Case{0.0f, 0.1f}, Case{0.5f, 1.0f}, Case{1.0f, 10.0f}}) {
    SCOPED_TRACE(c.value);
    TCorvane effect;
    SetFloatStereo(effect, 44100);
    StagesOff(effect);
    effect.SetParameter(kParamGain, c.value);
    const std::vector<float> in = Noise(12000, 8);
    std::vector<float> out = in;
    Stream(effect, out, 2, Fixed(512));
    ExpectDelayed(in, out, Latency(effect), c.factor);
  }
}

TEST(Transform, CentreIsRemovedOrIsolatedEndToEndInBothSampleFormats) {
  // Identical channels lose their band in Remove mode and keep it in
  // Isolate mode; a left-only signal does the opposite. 16-bit buffers go
  // the same road as float ones.
  struct Case {
    const char* name;
    bool isolate;
    bool rightToo;
    bool kept;
  };
  const Case cases[] = {
      {"IdenticalRemove", false, true, false},
      {"IdenticalIsolate", true, true, true},
      {"LeftOnlyRemove", false, false, true},
      {"LeftOnlyIsolate", true, false, false},
  };
  for (const bool pcm16 : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (pcm16 ? " 16-bit" : " float"));
      TCorvane effect;
      if (pcm16) {
        SetFormat(effect, kTagPcm, 2, 44100, 16);
      } else {
        SetFloatStereo(effect, 44100);
      }
      effect.SetIsolateMode(c.isolate);
      const std::vector<float> in = Tones(30000, c.rightToo);
      std::vector<float> out;
      if (pcm16) {
        std::vector<std::int16_t> samples(in.size());
        for (std::size_t i = 0; i < in.size(); ++i) {
          // Samples are scaled by 32768 going in and divided by 32767 coming out, matching the
          // effect's own asymmetry. With a peak of 0.45 every product fits in int16.
          samples[i] = static_cast<std::int16_t>(std::lround(in[i] * 32768.0f));
        }
        Stream(effect, samples, 2, Fixed(512));
        for (const std::int16_t s : samples) out.push_back(static_cast<float>(s) / 32767.0f);
      } else {
        out = in;
        Stream(effect, out, 2, Fixed(512));
      }
      const std::size_t latency = Latency(effect);
      const double inLeft = Rms(in, 0, 0);
      // Measuring starts 4096 frames after the latency, which skips the start of the stream.
      const double outLeft = Rms(out, latency + 4096, 0);
      const double outRight = Rms(out, latency + 4096, 1);
      if (c.kept) {
        EXPECT_NEAR(outLeft, inLeft, 0.02 * inLeft);
        // The left-only input has an RMS of 0 on the right, so the tolerance is taken from the
        // left channel.
        EXPECT_NEAR(outRight, Rms(in, 0, 1), 0.02 * inLeft);
      } else {
        // A removed signal must fall below 1% of the input RMS in both channels.
        EXPECT_LT(outLeft, 0.01 * inLeft);
        EXPECT_LT(outRight, 0.01 * inLeft);
      }
    }
  }
}

TEST(Transform, SixteenBitBuffersComeBackDelayedWithinOneStep) {
  // Read at 1/32768 and written at 32767: a sample s comes back as
  // round(s * 32767 / 32768), give or take the transforms' rounding.
  TCorvane effect;
  SetFormat(effect, kTagPcm, 2, 44100, 16);
  StagesOff(effect);
  std::mt19937 gen(3);
  std::uniform_int_distribution<int> dist(-32768, 32767);
  std::vector<std::int16_t> in(2 * 15000);
  for (auto& s : in) s = static_cast<std::int16_t>(dist(gen));
  std::vector<std::int16_t> out = in;
  // 1000-frame calls are shorter than the 4915 block, so this re-blocks with a latency of 6195
  // frames.
  Stream(effect, out, 2, Fixed(1000));
  const std::size_t latency = Latency(effect);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::size_t t = i / 2;
    // The index reaches back 2 × latency because each frame holds two samples. For example, -32768
    // is expected back as -32767, and 16384 gives 16383.5, which nearbyint rounds to the even
    // 16384.
    const double expected =
        t < latency ? 0.0 : std::nearbyint(in[i - 2 * latency] * (32767.0 / 32768.0));
    ASSERT_NEAR(out[i], expected, 1.0) << i;
  }
}

TEST(Transform, ModeDecisionAndTheInputBlock) {
  TCorvane effect;
  SetFloatStereo(effect, 44100);
  EXPECT_EQ(effect.TransformMode(), TCorvane::kModeUndecided);

  // A first call with no frames still chooses re-blocking.
  std::vector<float> none(2, 0.25f);
  // Zero frames are enough to settle the mode, and the buffer is left unwritten.
  effect.TransformInPlace(none.data(), 0);
  EXPECT_EQ(effect.TransformMode(), TCorvane::kModeReblocking);
  EXPECT_EQ(none[0], 0.25f);
  EXPECT_EQ(effect.OutputBlock().Length(), 4915);
  EXPECT_EQ(effect.InputBlock().Length(), 0);

  // 10000 frames with an empty input block: two blocks, 170 frames left.
  std::vector<float> buffer = Noise(10000, 2);
  // 10000 frames fill two blocks of 4915, which is 9830 frames, and leave 170 waiting. The first
  // 4915 output frames lie inside the 6195-frame latency and come out exactly zero.
  effect.TransformInPlace(buffer.data(), 10000);
  EXPECT_EQ(effect.InputBlock().Length(), 170);
  for (std::size_t i = 0; i < 2 * 4915; ++i) ASSERT_EQ(buffer[i], 0.0f) << i;

  // A first buffer of exactly BlockLength re-blocks and is processed at its end.
  TCorvane exact;
  SetFloatStereo(exact, 44100);
  std::vector<float> first = Noise(4915, 3);
  // 4915 frames are not longer than a block, so the call re-blocks, consumes the whole block,
  // leaves nothing waiting and returns silence throughout.
  exact.TransformInPlace(first.data(), 4915);
  EXPECT_EQ(exact.TransformMode(), TCorvane::kModeReblocking);
  EXPECT_EQ(exact.InputBlock().Length(), 0);
  for (const float x : first) ASSERT_EQ(x, 0.0f);
}

TEST(Transform, StopStartsTheSilenceAgainInBothModes) {
  // 512-frame calls re-block, while 6000-frame calls exceed the 4915 block and run direct, so the
  // stop is checked in both modes.
  for (const std::int32_t buffer : {512, 6000}) {
    SCOPED_TRACE(buffer);
    TCorvane effect;
    SetFloatStereo(effect, 44100);
    StagesOff(effect);
    std::vector<float> before = Noise(20000, 4);
    Stream(effect, before, 2, Fixed(buffer));
    EXPECT_EQ(effect.StopTransform(), 0);
    EXPECT_EQ(effect.TransformMode(), TCorvane::kModeUndecided);

    const std::vector<float> in = Noise(20000, 5);
    std::vector<float> out = in;
    Stream(effect, out, 2, Fixed(buffer));
    const std::size_t latency = Latency(effect);
    EXPECT_EQ(latency, buffer == 512 ? 1280u + 4915u : 1280u);
    // The latency period is silence (to the transforms' rounding), then the
    // new input follows; nothing of the stream before the stop comes back.
    for (std::size_t i = 0; i < 2 * latency; ++i) ASSERT_NEAR(out[i], 0.0f, 1e-6f) << i;
    ExpectDelayed(in, out, latency);
  }
}

TEST(Transform, SampleRateChangeWhileRunningRestartsTheStream) {
  // No stop between the rates: the block buffers and the frames follow the
  // new rate before they are used, the stream starts again from silence and
  // no unprocessed input comes through.
  struct Case {
    const char* name;
    int from, to;
    Lengths before, after;
  };
  // DirectToReblocking opens with a 12000-frame call at 96000 Hz, longer than that rate's 9830
  // block, so it runs direct. ReblockingToDirect's 25000-frame calls exceed the 19661 block at
  // 192000 Hz.
  const Case cases[] = {
      {"ReblockingUp", 44100, 96000, Fixed(512), Fixed(512)},
      {"ReblockingDown", 192000, 44100, Fixed(700), Fixed(300)},
      {"DirectToReblocking", 96000, 44100, Random(1, 9000, 1, 12000), Fixed(512)},
      {"ReblockingToDirect", 44100, 192000, Fixed(1000), Fixed(25000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCorvane effect;
    SetFloatStereo(effect, c.from);
    StagesOff(effect);
    std::vector<float> first = Noise(60000, 6);
    Stream(effect, first, 2, c.before);

    // The rate changes with no StopTransform in between. Latency reads the mode the new stream
    // picked, and the output must be silence followed by the new input only.
    SetFloatStereo(effect, c.to);
    const std::vector<float> in = Noise(90000, 7);
    std::vector<float> out = in;
    Stream(effect, out, 2, c.after);
    ExpectDelayed(in, out, Latency(effect));
  }
}

TEST(Transform, FormatsThatCannotBeConvertedSafelyLeaveTheBufferUntouched) {
  struct Case {
    const char* name;
    int tag, channels, bits;
  };
  const Case cases[] = {
      {"Pcm8", kTagPcm, 2, 8},
      {"Pcm24", kTagPcm, 2, 24},
      {"UnknownTag16", 0x55, 2, 16},
      {"NoChannels", kTagFloat, 0, 32},
      {"NoChannelsPcm16", kTagPcm, 0, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCorvane effect;
    SetFormat(effect, c.tag, c.channels, 44100, c.bits);
    // Exactly the bytes the format describes (one byte for no channels).
    const std::size_t frames = 6000;
    // For example, Pcm24 needs 6000 × 2 × 24 / 8 = 36000 bytes. With no channels the product is 0,
    // so one byte keeps data() pointing at real storage.
    const std::size_t bytes = std::max<std::size_t>(1, frames * c.channels * c.bits / 8);
    std::vector<unsigned char> buffer(bytes);
    for (std::size_t i = 0; i < bytes; ++i) buffer[i] = static_cast<unsigned char>(i * 7 + 1);
    const std::vector<unsigned char> original = buffer;
    for (int call = 0; call < 3; ++call) {
      // Three calls, each returning 0, show that neither the first call nor later ones write the
      // buffer.
      EXPECT_EQ(effect.TransformInPlace(buffer.data(), static_cast<std::int32_t>(frames)), 0);
    }
    EXPECT_EQ(buffer, original);
  }
}

TEST(Transform, WideUnknownFormatsAreConvertedAsFloat) {
  // Kind 0 with 32-bit samples is read as float, as an unchecked format
  // always was; a mono float format re-blocks through both block channels.
  struct Case {
    const char* name;
    int tag, channels;
  };
  for (const Case c : {Case{"UnknownTag32", 0x55, 2}, Case{"MonoFloat", kTagFloat, 1}}) {
    SCOPED_TRACE(c.name);
    TCorvane effect;
    SetFormat(effect, c.tag, c.channels, 44100, 32);
    StagesOff(effect);
    std::vector<float> in = Noise(8000, 9);
    in.resize(8000 * c.channels);
    std::vector<float> out = in;
    Stream(effect, out, c.channels, Fixed(512));
    // 512-frame calls re-block in both cases, so the latency is 1280 + 4915 frames for one channel
    // or two.
    const std::size_t latency = 1280 + 4915;
    for (std::size_t i = 0; i < out.size(); ++i) {
      const std::size_t t = i / c.channels;
      const float expected = t < latency ? 0.0f : in[i - latency * c.channels];
      ASSERT_NEAR(out[i], expected, kRoundTrip) << i;
    }
  }
}

namespace {

// Calls back into the transform from inside a running one, as a message
// handler reached during processing could.
class NestingCorvane : public TCorvane {
 public:
  std::function<void()> duringBlock;
  // ReadOutputGain is virtual and is called while a block is processed, which gives the test a
  // hook inside a running transform.
  float ReadOutputGain() const override {
    if (duringBlock) duringBlock();
    return TCorvane::ReadOutputGain();
  }
};

}  // namespace

TEST(Transform, BusyTurnsAwayNestedAndOverlappingCallsAndSaysSo) {
  constexpr const char* kTurnedAway =
      "a transform call arrived while another ran on the same effect; its buffer was left "
      "unprocessed";
  platform::ResetDiagnosticsForTesting();
  NestingCorvane effect;
  SetFloatStereo(effect, 44100);
  std::vector<float> inner = Noise(600, 10);
  const std::vector<float> innerBefore = inner;
  int nestedResult = -1;
  // nestedResult starts at -1, so the 0 checked below also proves the hook ran and the nested call
  // returned.
  effect.duringBlock = [&] { nestedResult = effect.TransformInPlace(inner.data(), 600); };
  std::vector<float> outer = Noise(6000, 11);
  EXPECT_EQ(effect.TransformInPlace(outer.data(), 6000), 0);
  EXPECT_EQ(nestedResult, 0);
  // The turned-away call leaves its buffer exactly as it was and records the diagnostic.
  EXPECT_EQ(inner, innerBefore);
  EXPECT_STREQ(platform::LastDiagnostic(), kTurnedAway);

  // A second thread arriving while a call is in progress is turned away too,
  // and the effect works again once the first call is over.
  std::atomic<bool> inside{false};
  std::atomic<bool> release{false};
  // The hook holds the first thread inside the transform until release is set, so the second call
  // is certain to arrive while the first is still running.
  effect.duringBlock = [&] {
    inside = true;
    while (!release) std::this_thread::yield();
  };
  std::thread first([&] {
    std::vector<float> buffer = Noise(6000, 12);
    effect.TransformInPlace(buffer.data(), 6000);
  });
  while (!inside) std::this_thread::yield();
  std::vector<float> second = Noise(600, 13);
  const std::vector<float> secondBefore = second;
  EXPECT_EQ(effect.TransformInPlace(second.data(), 600), 0);
  EXPECT_EQ(second, secondBefore);
  release = true;
  first.join();
  // One message for each call turned away, and none for the calls that ran.
  EXPECT_EQ(platform::DiagnosticCount(), 2u);

  effect.duringBlock = nullptr;
  std::vector<float> later = Noise(6000, 14);
  const std::vector<float> laterBefore = later;
  effect.TransformInPlace(later.data(), 6000);
  // With the hook cleared the effect processes again: the delayed output no longer matches the
  // noise it replaced.
  EXPECT_NE(later, laterBefore);
  EXPECT_EQ(platform::DiagnosticCount(), 2u);

  // A buffer handed over as null reports too.
  EXPECT_EQ(effect.TransformInPlace(nullptr, 100), 0);
  EXPECT_STREQ(platform::LastDiagnostic(),
               "a transform call was handed no buffer for its frames; nothing was processed");
}

TEST(Transform, ConfigureForRateSizesTheFrames) {
  struct Case {
    int rate;
    std::int32_t factor, block, frame;
  };
  for (const Case c :
       {Case{0, 1, 4915, 4096}, Case{44100, 1, 4915, 4096}, Case{50000, 1, 4915, 4096},
        Case{96000, 2, 9830, 8192}, Case{100000, 2, 9830, 8192}, Case{192000, 4, 19661, 16384}}) {
    TCorvane effect;
    SetFloatStereo(effect, c.rate);
    EXPECT_EQ(effect.RateFactor(), c.factor) << c.rate;
    EXPECT_EQ(effect.BlockLength(), c.block) << c.rate;
    // The frame size is 4096 times the rate factor, and rate 0 gets the same sizes as 44100 Hz.
    EXPECT_EQ(effect.Processor().Channel().FrameSize(), c.frame) << c.rate;
    EXPECT_TRUE(effect.Processor().Channel().Work().Stereo());
  }
}
