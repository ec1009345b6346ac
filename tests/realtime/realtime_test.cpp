// The audio path after its first buffers: no allocation at all. The
// program's own operator new (allocation_counter.cpp) counts every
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
  std::int32_t first;   // length of the first buffer
  std::int32_t longest; // later buffers are 1 .. longest frames
  int buffers = 600;     // the first 60 are the warm-up
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class SteadyState : public ::testing::TestWithParam<RunCase> {};

}  // namespace

TEST_P(SteadyState, TransformAllocatesNothingAfterTheFirstBuffers) {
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
  void* buffer = c.bits == 16 ? static_cast<void*>(shorts.data()) : static_cast<void*>(floats.data());
  std::mt19937 gen(1);
  std::uniform_real_distribution<float> noise(-0.3f, 0.3f);
  for (std::size_t i = 0; i < capacity; ++i) {
    floats[i] = noise(gen);
    shorts[i] = static_cast<std::int16_t>(noise(gen) * 32767.0f);
  }
  std::uniform_int_distribution<std::int32_t> length(1, c.longest);
  std::vector<std::int32_t> lengths(static_cast<std::size_t>(c.buffers));
  for (auto& n : lengths) n = length(gen);

  // The first buffers choose the mode, size the buffers and, with the
  // lifter on, its envelope.
  effect.TransformInPlace(buffer, c.first);
  for (int i = 0; i < 60; ++i) effect.TransformInPlace(buffer, lengths[i]);

  const std::uint64_t before = alloc_probe::AllocationCount();
  for (std::size_t i = 60; i < lengths.size(); ++i) effect.TransformInPlace(buffer, lengths[i]);
  const std::uint64_t allocated = alloc_probe::AllocationCount() - before;
  EXPECT_EQ(allocated, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SteadyState,
    ::testing::Values(RunCase{"ReblockingFloat", 3, 32, 44100, false, false, 512, 1024},
                      RunCase{"ReblockingBothStages", 3, 32, 44100, false, true, 512, 1024},
                      RunCase{"ReblockingIsolate16BitAt192k", 1, 16, 192000, true, true, 700, 2000},
                      RunCase{"DirectShortBuffers", 3, 32, 44100, false, true, 8000, 700},
                      RunCase{"DirectMixedBuffers", 3, 32, 96000, false, false, 12000, 12000, 200}),
    [](const auto& info) { return std::string(info.param.name); });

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
  std::set<std::string> messages;
  platform::DrainDiagnostics([&](const char* m) { messages.insert(m); });
  for (const char* expected : {"error 1", "error 2", "error 3", "error 4", "error 6", "error 7"}) {
    EXPECT_TRUE(messages.count(expected)) << expected;
  }
  EXPECT_FALSE(messages.count("error 5"));  // the start of the frame is inside
}

TEST(FailedGrowth, EngineCarriesOnWhenItsBuffersCannotGrow) {
  // A larger frame that cannot be allocated leaves the block as it is; a
  // lifter envelope that cannot be allocated lets the frames run without it.
  TBlockProcessor processor;
  tSmartBuffer block(true, 5000);
  const auto fill = [&] {
    block.SetLength(5000);
    std::fill_n(block.Left(), 5000, 0.25f);
    std::fill_n(block.Right(), 5000, 0.25f);
  };
  struct Settings : SettingsSource {
    bool lifter = false;
    mutable int frames = 0;
    SpectralSettings ReadSpectralSettings() const override {
      ++frames;
      SpectralSettings s;
      s.lifterOn = lifter;
      return s;
    }
    float ReadOutputGain() const override { return 1.0f; }
  } settings;
  fill();
  processor.ProcessBlock(block, settings, 4096, 44100.0f);  // sizes the buffers at 4096
  {
    alloc_probe::FailAllocationsFrom fail(8192);
    fill();
    processor.ProcessBlock(block, settings, 16384, 192000.0f);
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(block.Left()[i], 0.25f) << i;

    settings.lifter = true;
    settings.frames = 0;
    processor.ProcessBlock(block, settings, 4096, 44100.0f);
    EXPECT_EQ(settings.frames, 2);
    EXPECT_EQ(processor.Core().LifterEnvelopeLength(), 0);
  }
  processor.ProcessBlock(block, settings, 4096, 44100.0f);
  EXPECT_EQ(processor.Core().LifterEnvelopeLength(), 4100);
}
