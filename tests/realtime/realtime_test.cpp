// The audio path once the format is set: no allocation at all, from the
// first buffer on. The program's own operator new (allocation_counter.cpp) counts every
// allocation and can make chosen ones fail, so that the consistency checks
// of the frame buffers can be seen at work when a buffer could not grow.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/allocation_counter.h"
#include "effect/corvane.h"
#include "engine/buffer_calculator.h"
#include "engine/channel.h"
#include "engine/engine_status.h"
#include "engine/spectral_core.h"
#include "platform/diagnostics.h"
#include "support/wave_format.h"

using namespace corvane;

namespace {

struct RunCase {
  const char* name;
  int tag, bits;
  int rate;
  bool isolate, lifter;
  std::int32_t first;    // length of the first buffer
  std::int32_t longest;  // later buffers are 1 .. longest frames
  int buffers = 600;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class SteadyState : public ::testing::TestWithParam<RunCase> {};

}  // namespace

TEST_P(SteadyState, TransformAllocatesNothingOnceTheFormatIsSet) {
  const RunCase& c = GetParam();
  TCorvane effect;
  const CorvaneWaveFormat format = MakeWaveFormat(c.tag, 2, c.rate, c.bits);
  effect.SetInputFormat(&format);
  effect.SetCentreEnabled(true);
  effect.SetLifterEnabled(c.lifter);
  effect.SetIsolateMode(c.isolate);

  const std::size_t capacity = 2 * static_cast<std::size_t>(std::max(c.first, c.longest));
  std::vector<float> floats(capacity);
  std::vector<std::int16_t> shorts(capacity);
  void* buffer =
      c.bits == 16 ? static_cast<void*>(shorts.data()) : static_cast<void*>(floats.data());
  std::mt19937 gen(1);
  std::uniform_real_distribution<float> noise(-0.3f, 0.3f);
  for (std::size_t i = 0; i < capacity; ++i) {
    floats[i] = noise(gen);
    shorts[i] = static_cast<std::int16_t>(noise(gen) * 32767.0f);
  }
  std::uniform_int_distribution<std::int32_t> length(1, c.longest);
  std::vector<std::int32_t> lengths(static_cast<std::size_t>(c.buffers));
  for (auto& n : lengths) n = length(gen);

  // The format sized every buffer: the first buffer, which chooses the
  // mode, allocates nothing either, nor does a stop and a new start, nor
  // the lifter at its first frame.
  const std::uint64_t before = alloc_probe::AllocationCount();
  effect.TransformInPlace(buffer, c.first);
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    if (i == lengths.size() / 2) effect.StopTransform();
    effect.TransformInPlace(buffer, lengths[i]);
  }
  const std::uint64_t allocated = alloc_probe::AllocationCount() - before;
  EXPECT_EQ(allocated, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SteadyState,
    ::testing::Values(RunCase{"ReblockingFloat", 3, 32, 44100, false, false, 512, 1024},
                      RunCase{"ReblockingBothStages", 3, 32, 44100, false, true, 512, 1024},
                      RunCase{"ReblockingIsolate16BitAt192k", 1, 16, 192000, true, true, 700, 2000},
                      RunCase{"DirectShortBuffers", 3, 32, 44100, false, true, 8000, 700},
                      RunCase{"DirectMixedBuffers", 3, 32, 96000, false, false, 12000, 12000, 200},
                      // Longer than a piece: cut into pieces of 32 hops.
                      RunCase{"DirectPiecesAt192k", 3, 32, 192000, true, true, 400000, 400000, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SteadyStateAcrossRates, EachNewFormatSizesTheBuffersBeforeTheTransformRuns) {
  // The shell sets another rate between streams (higher, lower, higher
  // again): the transforms that follow, lifter on, allocate nothing.
  TCorvane effect;
  effect.SetLifterEnabled(true);
  std::vector<float> buffer(2 * 30000);
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> noise(-0.3f, 0.3f);
  for (float& x : buffer) x = noise(gen);
  for (const int rate : {192000, 44100, 96000, 48000}) {
    const CorvaneWaveFormat format = MakeWaveFormat(3, 2, rate, 32);
    effect.SetInputFormat(&format);
    const std::uint64_t before = alloc_probe::AllocationCount();
    for (const std::int32_t frames : {30000, 700, 25000, 1})
      effect.TransformInPlace(buffer.data(), frames);
    effect.StopTransform();
    for (const std::int32_t frames : {512, 512, 1024})
      effect.TransformInPlace(buffer.data(), frames);
    effect.StopTransform();
    EXPECT_EQ(alloc_probe::AllocationCount() - before, 0u) << rate;
  }
}

TEST(FailedGrowth, FrameChecksKeepEveryAccessInsideTheBuffers) {
  // The frame length is raised but the buffers cannot grow: every check
  // that guards an access past the buffers fires, is counted and goes to
  // the diagnostic sink, and nothing is read or written outside (the
  // sanitizer build would see it).
  TChannel channel(true, 0.375f, 0.0625f, 64);
  channel.SetStereo(true);
  {
    alloc_probe::FailAllocationsFrom fail(1);
    EXPECT_THROW(channel.SetFrameSize(128), std::bad_alloc);
  }
  EXPECT_EQ(channel.FrameSize(), 128);
  EXPECT_LT(channel.Work().Capacity(), 128);

  platform::ResetDiagnosticsForTesting();
  tBufferCalculator calc;
  tSmartBuffer block(true, 300);
  block.SetLength(300);
  std::fill_n(block.Left(), 300, 0.5f);
  std::fill_n(block.Right(), 300, 0.5f);
  calc.Configure(300, 128, channel.OverlapLength());
  for (std::int32_t f = 1; f <= calc.FrameCount(); ++f) {
    channel.LoadFrame(calc, f, block);
    channel.Scale(64.0f);
    channel.StoreFrame(calc, f, block);
  }
  EXPECT_GT(channel.CheckFailures(), 0u);
  // Each check says its number and what failed, in words.
  std::set<std::string> numbers;
  platform::DrainDiagnostics([&](const char* m) {
    const std::string text(m);
    const std::size_t colon = text.find(": ");
    ASSERT_NE(colon, std::string::npos) << text;
    EXPECT_GT(text.size(), colon + 20) << text;
    numbers.insert(text.substr(0, colon));
  });
  for (const char* expected : {"error 1", "error 2", "error 3", "error 4", "error 6", "error 7"}) {
    EXPECT_TRUE(numbers.count(expected)) << expected;
  }
  EXPECT_FALSE(numbers.count("error 5"));  // the start of the frame is inside
}

TEST(FailedGrowth, EngineCarriesOnWhenItsBuffersCannotGrow) {
  // A larger frame that cannot be allocated leaves the block as it is and
  // says so; the engine then goes on at the frame length it has.
  TBlockProcessor processor;
  tSmartBuffer block(true, 5000);
  const auto fill = [&] {
    block.SetLength(5000);
    std::fill_n(block.Left(), 5000, 0.25f);
    std::fill_n(block.Right(), 5000, 0.25f);
  };
  struct Settings : TSettingsSource {
    mutable int frames = 0;
    TSpectralSettings ReadSpectralSettings() const override {
      ++frames;
      TSpectralSettings s;
      s.lifterOn = true;
      return s;
    }
    float ReadOutputGain() const override { return 1.0f; }
  } settings;
  fill();
  processor.ProcessBlock(block, settings, 4096, 44100.0f);  // sizes the buffers at 4096
  {
    alloc_probe::FailAllocationsFrom fail(8192);
    fill();
    platform::ResetDiagnosticsForTesting();
    EXPECT_EQ(processor.ProcessBlock(block, settings, 16384, 192000.0f),
              EngineStatus::kBuffersCouldNotGrow);
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(block.Left()[i], 0.25f) << i;
    EXPECT_STREQ(platform::LastDiagnostic(), EngineStatusText(EngineStatus::kBuffersCouldNotGrow));

    // Back at the prepared length nothing needs to grow: the lifter's
    // frames run with its envelope, which the core holds from the start.
    settings.frames = 0;
    EXPECT_EQ(processor.ProcessBlock(block, settings, 4096, 44100.0f), EngineStatus::kOk);
    EXPECT_EQ(settings.frames, 2);
  }
}

TEST(Prepared, EngineAllocatesNothingAtAnyFrameLengthItWasPreparedFor) {
  // A fresh processor prepared for each frame length in turn runs blocks
  // of up to the prepared length, lifter on, without an allocation: the
  // core's tables and the lifter's envelope hold the largest frame.
  TBlockProcessor processor;
  struct Settings : TSettingsSource {
    TSpectralSettings ReadSpectralSettings() const override {
      TSpectralSettings s;
      s.lifterOn = true;
      return s;
    }
    float ReadOutputGain() const override { return 1.0f; }
  } settings;
  for (const std::int32_t n : {4096, 16384, 8192}) {
    const std::int32_t longest = 3 * n;
    processor.Prepare(n, longest);
    tSmartBuffer block(true, longest);
    const std::uint64_t before = alloc_probe::AllocationCount();
    for (const std::int32_t length : {longest, 1, n / 3, longest - 1}) {
      block.SetLength(length);
      std::fill_n(block.Left(), length, 0.1f);
      std::fill_n(block.Right(), length, -0.1f);
      EXPECT_EQ(processor.ProcessBlock(block, settings, n, 44100.0f), EngineStatus::kOk);
    }
    EXPECT_EQ(alloc_probe::AllocationCount() - before, 0u) << n;
  }
}
