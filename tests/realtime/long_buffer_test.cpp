// One very long transform call: the effect's memory stays bounded (no
// allocation anywhere near the size of the host's buffer is needed: here
// every allocation of 2 MB or more fails), and the output is the same,
// sample for sample, as the engine's processing of the whole buffer in one
// block, or as the same stream handed over in short buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "support/allocation_counter.h"
#include "effect/corvane.h"
#include "params/parameters.h"
#include "engine/block_processor.h"
#include "platform/random.h"
#include "support/wave_format.h"

using namespace corvane;

namespace {

constexpr std::size_t kNoLargeAllocation = 2u << 20;

struct LongCase {
  const char* name;
  int rate;
  bool pcm16;
  bool isolate, lifter;
  std::int32_t first;   // frames of a first, short call (0: none)
  std::int32_t frames;  // frames of the long call
};

void PrintTo(const LongCase& c, std::ostream* os) { *os << c.name; }

// A centred harmonic voice over wide noise, interleaved, in float scale.
std::vector<float> Music(std::size_t frames, int rate) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> noise(-0.2f, 0.2f);
  std::vector<float> v(2 * frames);
  for (std::size_t t = 0; t < frames; ++t) {
    double voice = 0.0;
    for (int h = 1; h <= 8; ++h)
      voice += 0.05 / h * std::sin(6.283185307179586 * 196.0 * h * t / rate);
    v[2 * t] = static_cast<float>(voice) + noise(gen);
    v[2 * t + 1] = static_cast<float>(voice) + noise(gen);
  }
  return v;
}

void Configure(TCorvane& effect, const LongCase& c) {
  const CorvaneWaveFormat format =
      c.pcm16 ? MakeWaveFormat(CORVANE_WAVE_FORMAT_PCM, 2, c.rate, 16)
              : MakeWaveFormat(CORVANE_WAVE_FORMAT_IEEE_FLOAT, 2, c.rate, 32);
  effect.SetInputFormat(&format);
  effect.SetIsolateMode(c.isolate);
  effect.SetLifterEnabled(c.lifter);
  effect.SetParameter(kParamGain, 0.6f);
}

// The samples as the shell hands them over: floats, or 16-bit integers.
struct HostBuffer {
  std::vector<float> floats;
  std::vector<std::int16_t> shorts;
  bool pcm16;

  HostBuffer(const std::vector<float>& music, bool pcm) : pcm16(pcm) {
    if (pcm16) {
      for (float x : music) shorts.push_back(static_cast<std::int16_t>(std::lround(x * 32767.0f)));
    } else {
      floats = music;
    }
  }
  void* At(std::size_t frame) {
    return pcm16 ? static_cast<void*>(shorts.data() + 2 * frame)
                 : static_cast<void*>(floats.data() + 2 * frame);
  }
  bool operator==(const HostBuffer& other) const {
    return floats == other.floats && shorts == other.shorts;
  }
};

class LongBuffer : public ::testing::TestWithParam<LongCase> {};

}  // namespace

TEST_P(LongBuffer, BoundedMemorySameOutput) {
  const LongCase& c = GetParam();
  const std::size_t total = static_cast<std::size_t>(c.first + c.frames);
  const HostBuffer input(Music(total, c.rate), c.pcm16);

  // The effect, with nothing large to be had once the first call is done.
  platform::SetRandomState(12345);
  TCorvane effect;
  Configure(effect, c);
  HostBuffer actual = input;
  if (c.first > 0) {
    ASSERT_EQ(effect.TransformInPlace(actual.At(0), c.first), 0);
  }
  {
    alloc_probe::FailAllocationsFrom noLargeAllocation(kNoLargeAllocation);
    ASSERT_EQ(effect.TransformInPlace(actual.At(static_cast<std::size_t>(c.first)), c.frames), 0);
  }
  EXPECT_LT(static_cast<std::size_t>(effect.WorkBuffer().Capacity()) * sizeof(float),
            kNoLargeAllocation);
  ASSERT_EQ(effect.TransformMode(),
            c.first > 0 ? TCorvane::kModeReblocking : TCorvane::kModeDirect);

  // What processing without pieces gives.
  platform::SetRandomState(12345);
  HostBuffer expected = input;
  TCorvane settings;
  Configure(settings, c);
  if (c.first > 0) {
    // Re-blocking: the same stream in short buffers.
    for (std::size_t pos = 0; pos < total; pos += 1000) {
      const auto n = static_cast<std::int32_t>(std::min<std::size_t>(1000, total - pos));
      ASSERT_EQ(settings.TransformInPlace(expected.At(pos), n), 0);
    }
  } else {
    // Direct: the engine takes the whole buffer as one block.
    TBlockProcessor whole;
    whole.Channel().SetStereo(true);
    whole.Channel().SetFrameSize(settings.FrameLength());
    tSmartBuffer block(true, c.frames);
    block.LoadFromInterleaved(expected.At(0), c.pcm16 ? kSamplePcm16 : kSampleFloat32, 2, c.frames,
                              true);
    whole.ProcessBlock(block, settings, settings.FrameLength(), static_cast<float>(c.rate));
    block.StoreToInterleaved(expected.At(0), c.pcm16 ? kSamplePcm16 : kSampleFloat32, 2, c.frames);
  }
  EXPECT_TRUE(actual == expected);
  EXPECT_FALSE(actual == input);
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, LongBuffer,
    ::testing::Values(LongCase{"float_44k", 44100, false, false, false, 0, 600000},
                      LongCase{"pcm16_44k_isolate_lifter", 44100, true, true, true, 0, 600000},
                      LongCase{"float_96k_lifter", 96000, false, false, true, 0, 700001},
                      LongCase{"float_192k", 192000, false, true, false, 0, 700003},
                      LongCase{"reblocking_after_a_short_first_call", 44100, false, false, true,
                               512, 600000}),
    [](const auto& info) { return std::string(info.param.name); });
