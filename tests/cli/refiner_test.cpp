// The refinement stage in-process: the spectral refiner's identities (a
// mask of 1 gives the input back, delayed by exactly its latency, to within
// float rounding; a mask of 0 gives silence), its independence of how the
// streams are cut into calls, and the stage of the effect and the refiner
// driven as the program drives it: aligned and as long as the input at
// every rate factor and drive, and a split stream the same as one stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "audio/aligned_stream.h"
#include "params/named_presets.h"
#include "commands/parameter_set.h"
#include "separation/refine_recipe.h"
#include "separation/refined_session.h"
#include "separation/spectral_refiner.h"
#include "audio/split_stream.h"

namespace corvane::cli {
namespace {

std::vector<float> Noise(std::int64_t frames, unsigned seed, float amplitude = 0.5f) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> value(-amplitude, amplitude);
  std::vector<float> out(static_cast<std::size_t>(2 * frames));
  for (float& s : out) s = value(random);
  return out;
}

// The refiner over whole streams, handed over in calls of `piece` frames
// (the last one shorter).
std::vector<float> Refine(SpectralRefiner& refiner, const std::vector<float>& input,
                          const std::vector<float>& remove, const std::vector<float>& isolate,
                          std::int64_t piece) {
  const auto frames = static_cast<std::int64_t>(input.size() / 2);
  std::vector<float> out(input.size());
  for (std::int64_t at = 0; at < frames; at += piece) {
    const std::int64_t n = std::min(piece, frames - at);
    refiner.Process(input.data() + 2 * at, remove.empty() ? nullptr : remove.data() + 2 * at,
                    isolate.empty() ? nullptr : isolate.data() + 2 * at, out.data() + 2 * at, n);
  }
  return out;
}

TEST(SpectralRefiner, MaskOneGivesTheInputBackDelayedAndMaskZeroSilence) {
  for (const int rate : {44100, 48000, 96000}) {
    SCOPED_TRACE(rate);
    SpectralRefiner one(rate, RefineRecipe::Constant(1.0f));
    const std::int64_t latency = one.Latency();
    EXPECT_EQ(latency % one.Hop(), 0);
    // An odd length that ends inside a hop; then as much silence as the
    // latency, to flush the end out.
    const std::int64_t frames = 7 * one.FrameLength() + 1234 + rate % 7;
    std::vector<float> input = Noise(frames, static_cast<unsigned>(rate));
    input.resize(input.size() + 2 * static_cast<std::size_t>(latency), 0.0f);
    const std::vector<float> out = Refine(one, input, {}, {}, 1000);
    double worst = 0.0;
    for (std::int64_t i = 0; i < latency; ++i) {
      worst = std::max({worst, std::fabs(static_cast<double>(out[2 * i])),
                        std::fabs(static_cast<double>(out[2 * i + 1]))});
    }
    EXPECT_EQ(worst, 0.0) << "before the first frame's output is due";
    for (std::int64_t i = 0; i < frames; ++i) {
      for (int c = 0; c < 2; ++c) {
        const double d =
            std::fabs(static_cast<double>(out[2 * (i + latency) + c]) - input[2 * i + c]);
        worst = std::max(worst, d);
      }
    }
    // Float rounding of a 4096-point transform and back, at half scale.
    EXPECT_LT(worst, 2e-6);

    SpectralRefiner zero(rate, RefineRecipe::Constant(0.0f));
    const std::vector<float> silent = Refine(zero, input, {}, {}, 777);
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](float s) { return s == 0.0f; }));
  }
}

// The recipe of each mode, with both estimates: the output does not depend
// on how the streams come in, and Reset starts a stream afresh.
TEST(SpectralRefiner, CallsOfAnySizeGiveTheSameOutput) {
  const int rate = 44100;
  const std::int64_t frames = 60000 + 17;
  const std::vector<float> input = Noise(frames, 1);
  std::vector<float> remove = Noise(frames, 2, 0.3f);
  std::vector<float> isolate = Noise(frames, 3, 0.3f);
  for (const bool mode : {false, true}) {
    SCOPED_TRACE(mode ? "Isolate" : "Remove");
    SpectralRefiner refiner(rate, RefineRecipeFor(mode));
    const std::vector<float> whole = Refine(refiner, input, remove, isolate, frames);
    for (const std::int64_t piece : {1, 333, 1024, 10240}) {
      refiner.Reset();
      EXPECT_EQ(Refine(refiner, input, remove, isolate, piece), whole) << piece;
    }
    // The output reaches the input's end within the latency, and nothing of
    // the stream is lost to a gain above 1.
    double in = 0.0, out = 0.0;
    for (std::size_t i = 0; i < whole.size(); ++i) out += static_cast<double>(whole[i]) * whole[i];
    for (std::size_t i = 0; i + 2 * static_cast<std::size_t>(refiner.Latency()) < input.size();
         ++i) {
      in += static_cast<double>(input[i]) * input[i];
    }
    EXPECT_GT(out, 0.0);
    EXPECT_LT(out, in);
  }
}

ParameterSet PassThrough(bool isolate) {
  ParameterSet set = ParameterSet::Defaults();
  set.values[kParamMode] = isolate ? 1.0f : 0.0f;
  set.values[kParamEnableCentre] = 0.0f;
  set.values[kParamEnableLifter] = 0.0f;
  set.values[kParamGain] = 0.5f;
  return set;
}

ParameterSet Named(const char* name) {
  ParameterSet set;
  set.values = FindNamedPreset(name)->values;
  return set;
}

// A whole stream through a stage as the program runs it (RunAligned), or
// split over `threads` stages.
std::vector<float> RunStage(const std::vector<float>& input, int threads,
                            const SessionFactory& make) {
  const std::unique_ptr<StreamStage> stage = make();
  std::vector<float> out;
  std::size_t at = 0;
  auto read = [&](float* data, std::int64_t frames) -> std::int64_t {
    const std::size_t n = std::min(static_cast<std::size_t>(2 * frames), input.size() - at);
    std::copy(input.begin() + static_cast<std::ptrdiff_t>(at),
              input.begin() + static_cast<std::ptrdiff_t>(at + n), data);
    at += n;
    return static_cast<std::int64_t>(n / 2);
  };
  auto write = [&](const float* data, std::int64_t frames) {
    out.insert(out.end(), data, data + 2 * frames);
  };
  auto tick = [](std::int64_t) { return true; };
  if (threads > 1) {
    RunAlignedSplit<float>(*stage, static_cast<std::int64_t>(input.size() / 2), threads, make, read,
                           write, tick);
  } else {
    RunAligned<float>(*stage, read, write, tick);
  }
  return out;
}

struct StageCase {
  int rate;
  DriveMode drive;
  bool isolate;
};

// With the effect passing the input through (both stages off, 0 dB) and a
// mask of 1, the stage gives the input back in place and as long: the
// refiner sees the input and the effect's outputs lined up, and the stream
// takes out the latency of both.
TEST(RefinedStage, AlignedAndAsLongAsTheInput) {
  const StageCase cases[] = {{44100, DriveMode::kDirect, false},
                             {48000, DriveMode::kDirect, true},
                             {96000, DriveMode::kDirect, false},
                             {44100, DriveMode::kReblocking, true},
                             {96000, DriveMode::kReblocking, false}};
  for (const StageCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) +
                 (c.drive == DriveMode::kDirect ? " direct" : " reblocking") +
                 (c.isolate ? " Isolate" : " Remove"));
    const std::int64_t frames = c.rate / 2 + 333;
    const std::vector<float> input = Noise(frames, static_cast<unsigned>(c.rate) + 1, 0.4f);
    const RefineRecipe recipe = RefineRecipe::Constant(1.0f);
    const SessionFactory make = [&]() -> std::unique_ptr<StreamStage> {
      return std::make_unique<RefinedSession>("test", c.rate, PassThrough(c.isolate),
                                              PassThrough(!c.isolate), c.drive, recipe);
    };
    const std::vector<float> out = RunStage(input, 1, make);
    ASSERT_EQ(out.size(), input.size());
    double worst = 0.0;
    for (std::size_t i = 0; i < input.size(); ++i)
      worst = std::max(worst, std::fabs(static_cast<double>(out[i]) - input[i]));
    EXPECT_LT(worst, 2e-5);
  }
}

// A stream split over two or three stages, each primed with the input
// before its piece, gives the output of one stage sample for sample (the
// lifter, whose silence floor the effects draw from one generator, is off).
TEST(RefinedStage, SplitStreamEqualsOneStage) {
  for (const int rate : {44100, 96000}) {
    for (const bool isolate : {false, true}) {
      SCOPED_TRACE(std::to_string(rate) + (isolate ? " Isolate" : " Remove"));
      ParameterSet own = Named(isolate ? "vocals" : "karaoke");
      ParameterSet other = Named(isolate ? "karaoke" : "vocals");
      own.values[kParamEnableLifter] = 0.0f;
      other.values[kParamEnableLifter] = 0.0f;
      const SessionFactory make = [&]() -> std::unique_ptr<StreamStage> {
        return std::make_unique<RefinedSession>("test", rate, own, other, DriveMode::kDirect,
                                                RefineRecipeFor(isolate));
      };
      // Two and a half pieces of 16 buffers, ending inside a buffer.
      const std::int64_t frames = 40 * 10240 * (rate / 44100) + 777;
      std::vector<float> input = Noise(frames, 9, 0.3f);
      for (std::int64_t i = 0; i < frames; ++i) {
        const float centre = 0.3f * static_cast<float>(std::sin(2.0 * 3.141592653589793 * 330.0 *
                                                                static_cast<double>(i) / rate));
        input[2 * i] += centre;
        input[2 * i + 1] += centre;
      }
      const std::vector<float> one = RunStage(input, 1, make);
      ASSERT_EQ(one.size(), input.size());
      for (const int threads : {2, 3}) {
        const std::vector<float> split = RunStage(input, threads, make);
        ASSERT_EQ(split.size(), one.size()) << threads;
        std::size_t differing = 0;
        for (std::size_t i = 0; i < one.size(); ++i) differing += one[i] != split[i] ? 1 : 0;
        EXPECT_EQ(differing, 0u) << threads << " stages";
      }
    }
  }
}

}  // namespace
}  // namespace corvane::cli
