// Stored outputs of the whole effect, reproduced sample for sample. Each
// case drives a TCorvane the way the command line does (interleaved stereo
// buffers of one fixed size in 16-bit or float, at 44.1 or 96 kHz) over a
// short generated mix, and compares the raw output stream, latency
// included, with a WAV file under golden_audio/audio, bit for bit: the
// lifter's silence floor comes from the effect's own generator, so nothing
// else that runs in the process changes it.
//
// The input is made with integer arithmetic only, so it is the same on every
// machine whatever its maths library. The files were written by the code
// they guard; to write them again after a deliberate change of the sound:
//   CORVANE_UPDATE_GOLDEN=1 build/tests/corvane_golden_audio_tests
// (the WAV headers carry a time stamp, so only the sample data is compared).
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "effect/corvane.h"
#include "params/parameters.h"
#include "platform/random.h"
#include "support/wave_format.h"

using namespace corvane;

namespace {

// sin(pi * x / 2^16) for x in 0..2^16 by Bhaskara's rational approximation,
// scaled to +-2^15, in integers: smooth enough to be heard as a sine.
std::int64_t HalfSine(std::int64_t x) {
  constexpr std::int64_t p = 65536;
  const std::int64_t q = x * (p - x);
  return 16 * q * 32768 / (5 * p * p - 4 * q);
}

std::int64_t IntSine(std::uint32_t phase) {
  const std::int64_t x = (phase >> 15) & 0xFFFF;
  return (phase & 0x80000000u) != 0 ? -HalfSine(x) : HalfSine(x);
}

// A song-like stereo mix as 24-bit integers (+-2^23 is full scale): 0.2 s of
// digital silence; then a voice in the centre (a comb of ten harmonics
// gliding between 160 and 300 Hz, a little louder on the left), a plucked
// tone on the left, noise on the right, a low drone in opposite phase; the
// last 0.2 s very quiet.
std::vector<std::int32_t> Mix(int rate, double seconds) {
  const auto frames = static_cast<std::int64_t>(rate * seconds);
  std::vector<std::int32_t> x(static_cast<std::size_t>(2 * frames), 0);
  const std::int64_t silent = rate / 5;
  const std::int64_t quietFrom = frames - rate / 5;
  std::uint32_t voice = 0, pluck = 0, drone = 0, noise = 12345;
  for (std::int64_t t = silent; t < frames; ++t) {
    // The voice glides as a triangle of period 0.8 s: 160 .. 300 Hz.
    const std::int64_t cycle = (t * 1000 / rate) % 800;
    const std::int64_t milliHz = 160000 + 140000 * (cycle < 400 ? cycle : 800 - cycle) / 400;
    voice += static_cast<std::uint32_t>((milliHz << 32) / (1000LL * rate));
    pluck += static_cast<std::uint32_t>((330LL << 32) / rate);
    drone += static_cast<std::uint32_t>((55LL << 32) / rate);
    noise = noise * 1664525u + 1013904223u;

    std::int64_t v = 0;
    for (std::uint32_t k = 1; k <= 10; ++k) v += IntSine(voice * k) / k;  // about +-2^16
    const std::int64_t decay = 256 - ((t % (rate / 2)) * 256) / (rate / 2);
    const std::int64_t p = (IntSine(pluck) + IntSine(pluck * 2) / 2) * decay / 256;
    const std::int64_t d = IntSine(drone);
    const std::int64_t n = static_cast<std::int64_t>(noise >> 17) - 16384;

    std::int64_t left = 40 * v + 60 * p + 30 * d;
    std::int64_t right = 38 * v + 90 * n - 30 * d;
    if (t >= quietFrom) {
      left /= 4096;
      right /= 4096;
    }
    x[static_cast<std::size_t>(2 * t)] = static_cast<std::int32_t>(left);
    x[static_cast<std::size_t>(2 * t + 1)] = static_cast<std::int32_t>(right);
  }
  return x;
}

struct GoldenCase {
  const char* name;
  int rate;
  bool pcm16;
  std::int32_t buffer;  // frames per buffer handed to the effect
  double seconds;
  bool isolate;
  bool lifter;
  // Further parameters by index and raw value.
  std::vector<std::pair<std::int32_t, float>> settings;
};

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

std::string GoldenPath(const GoldenCase& c) {
  return std::string(CORVANE_GOLDEN_AUDIO_DIR) + "/" + c.name + ".wav";
}

// The effect's output stream for the case, interleaved, as floats (16-bit
// samples as s / 32768, the scale the effect reads them with).
std::vector<float> Render(const GoldenCase& c) {
  const std::vector<std::int32_t> mix = Mix(c.rate, c.seconds);
  const std::size_t samples = mix.size();
  const auto frames = static_cast<std::int32_t>(samples / 2);

  TCorvane effect;
  const CorvaneWaveFormat format =
      c.pcm16 ? MakeWaveFormat(1, 2, c.rate, 16) : MakeWaveFormat(3, 2, c.rate, 32);
  effect.SetInputFormat(&format);
  effect.SetParameter(kParamMode, c.isolate ? 1.0f : 0.0f);
  effect.SetParameter(kParamEnableLifter, c.lifter ? 1.0f : 0.0f);
  for (const auto& [index, value] : c.settings) effect.SetParameter(index, value);
  effect.StartTransform();

  std::vector<float> out(samples);
  std::vector<float> floats(2 * static_cast<std::size_t>(c.buffer));
  std::vector<std::int16_t> shorts(floats.size());
  for (std::int32_t at = 0; at < frames; at += c.buffer) {
    const std::int32_t n = std::min(c.buffer, frames - at);
    const std::size_t from = 2 * static_cast<std::size_t>(at);
    const std::size_t count = 2 * static_cast<std::size_t>(n);
    if (c.pcm16) {
      for (std::size_t i = 0; i < count; ++i)
        shorts[i] = static_cast<std::int16_t>(mix[from + i] >> 8);
      effect.TransformInPlace(shorts.data(), n);
      for (std::size_t i = 0; i < count; ++i)
        out[from + i] = static_cast<float>(shorts[i]) / 32768.0f;
    } else {
      for (std::size_t i = 0; i < count; ++i)
        floats[i] = static_cast<float>(mix[from + i]) / 8388608.0f;
      effect.TransformInPlace(floats.data(), n);
      std::copy_n(floats.begin(), count, out.begin() + static_cast<std::ptrdiff_t>(from));
    }
  }
  effect.StopTransform();
  return out;
}

void WriteGolden(const GoldenCase& c, const std::vector<float>& out) {
  SF_INFO info{};
  info.samplerate = c.rate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | (c.pcm16 ? SF_FORMAT_PCM_16 : SF_FORMAT_FLOAT);
  SNDFILE* file = sf_open(GoldenPath(c).c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  const auto frames = static_cast<sf_count_t>(out.size() / 2);
  if (c.pcm16) {
    std::vector<short> s(out.size());
    for (std::size_t i = 0; i < out.size(); ++i)
      s[i] = static_cast<short>(std::lround(out[i] * 32768.0f));
    EXPECT_EQ(sf_writef_short(file, s.data(), frames), frames);
  } else {
    EXPECT_EQ(sf_writef_float(file, out.data(), frames), frames);
  }
  sf_close(file);
}

// The stored samples in the same float form as Render's.
std::vector<float> ReadGolden(const GoldenCase& c, int& rate) {
  SF_INFO info{};
  SNDFILE* file = sf_open(GoldenPath(c).c_str(), SFM_READ, &info);
  if (file == nullptr) return {};
  rate = info.samplerate;
  std::vector<float> out(static_cast<std::size_t>(info.frames) *
                         static_cast<std::size_t>(info.channels));
  if (c.pcm16) {
    std::vector<short> s(out.size());
    sf_readf_short(file, s.data(), info.frames);
    for (std::size_t i = 0; i < s.size(); ++i) out[i] = static_cast<float>(s[i]) / 32768.0f;
  } else {
    sf_readf_float(file, out.data(), info.frames);
  }
  sf_close(file);
  return out;
}

class GoldenAudio : public ::testing::TestWithParam<GoldenCase> {};

}  // namespace

TEST_P(GoldenAudio, OutputMatchesTheStoredFile) {
  const GoldenCase& c = GetParam();
  const std::vector<float> out = Render(c);
  if (std::getenv("CORVANE_UPDATE_GOLDEN") != nullptr) {
    WriteGolden(c, out);
    GTEST_SKIP() << "wrote " << GoldenPath(c);
  }
  int rate = 0;
  const std::vector<float> golden = ReadGolden(c, rate);
  ASSERT_FALSE(golden.empty()) << "missing " << GoldenPath(c);
  ASSERT_EQ(rate, c.rate);
  ASSERT_EQ(golden.size(), out.size());

  const double tolerance = 0.0;
  std::size_t differing = 0, first = out.size();
  double worst = 0.0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double d = std::fabs(static_cast<double>(out[i]) - golden[i]);
    const bool same = tolerance == 0.0
                          ? out[i] == golden[i] && std::signbit(out[i]) == std::signbit(golden[i])
                          : d <= tolerance;
    if (!same) {
      ++differing;
      first = std::min(first, i);
    }
    worst = std::max(worst, d);
  }
  EXPECT_EQ(differing, 0u) << differing << " of " << out.size()
                           << " samples differ; the first is sample " << first << " (frame "
                           << first / 2 << ", " << (first % 2 == 0 ? "left" : "right")
                           << "), the largest difference " << worst;
  // The mix must reach the output: a silent rendering would prove nothing.
  const float peak = *std::max_element(
      golden.begin(), golden.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); });
  EXPECT_GT(std::fabs(peak), 0.05f);
}

INSTANTIATE_TEST_SUITE_P(
    Stored, GoldenAudio,
    ::testing::Values(GoldenCase{"remove_f32_44k", 44100, false, 8192, 1.0, false, false, {}},
                      GoldenCase{"isolate_f32_44k", 44100, false, 8192, 1.0, true, false, {}},
                      GoldenCase{"remove_lifter_f32_44k", 44100, false, 8192, 1.0, false, true, {}},
                      GoldenCase{"isolate_lifter_f32_44k", 44100, false, 8192, 1.0, true, true, {}},
                      GoldenCase{"remove_s16_44k", 44100, true, 8192, 1.2, false, false, {}},
                      GoldenCase{"isolate_lifter_s16_44k", 44100, true, 8192, 1.2, true, true, {}},
                      // Every other knob away from its default, odd-sized buffers that the
                      // effect gathers into blocks.
                      GoldenCase{"remove_settings_reblocking_s16_44k",
                                 44100,
                                 true,
                                 1000,
                                 1.2,
                                 false,
                                 false,
                                 {{kParamGain, 0.6f},
                                  {kParamBassCutoff, 0.6f},
                                  {kParamTrebleCutoff, 0.3f},
                                  {kParamCentreWidth, 0.45f},
                                  {kParamCentreProfile, 0.3f},
                                  {kParamPhaseWindow, 0.8f},
                                  {kParamPhaseProfile, 0.75f}}},
                      GoldenCase{"remove_lifter_nodes_s16_44k",
                                 44100,
                                 true,
                                 8192,
                                 1.2,
                                 false,
                                 true,
                                 {{kParamTrackLow, 0.3f},
                                  {kParamTrackRange, 0.5f},
                                  {kParamNodeWidth, 0.0f},
                                  {kParamLongNodes, 1.0f},
                                  {kParamTrackNode, 0.6f},
                                  {kParamShortNode, 0.1f}}},
                      GoldenCase{"remove_lifter_s16_96k", 96000, true, 16384, 0.8, false, true, {}},
                      GoldenCase{"isolate_f32_96k", 96000, false, 16384, 0.8, true, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GoldenAudioRuns, LifterOutputIsTheSameRunAfterRunAndBesideOtherEffects) {
  // Two effects with the lifter side by side on two threads (as two jobs of
  // the command line run), while a third thread draws from the process-wide
  // generator as the pictures do, give what one effect alone gives.
  const GoldenCase c{"lifter_side_by_side", 44100, false, 4096, 0.6, true, true, {}};
  const std::vector<float> alone = Render(c);
  std::vector<float> first, second;
  std::atomic<bool> rendering{true};
  std::thread pictures([&] {
    while (rendering.load()) platform::RandomReal();
  });
  std::thread a([&] { first = Render(c); });
  std::thread b([&] { second = Render(c); });
  a.join();
  b.join();
  rendering.store(false);
  pictures.join();
  EXPECT_TRUE(first == alone);
  EXPECT_TRUE(second == alone);
  EXPECT_TRUE(Render(c) == alone);
}
