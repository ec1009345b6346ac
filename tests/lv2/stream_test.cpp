// The plug-in's audio as a host hears it: the same output however the host
// cuts its buffers, a delay that is the latency it reports (within 45 ms),
// a stream that starts afresh at activation, no allocation in run(), no
// trace of the effect's steps in the output, and the separation of the
// command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "support/cli_harness.h"
#include "params/parameters.h"
#include "effect/stream_timing.h"
#include "lv2/lv2_harness.h"

using namespace corvane;
using namespace corvane::clitest;
using namespace corvane::lv2test;

namespace {

// Noise and a centred harmonic tone, interleaved.
std::vector<float> Mixture(int rate, std::int64_t frames) {
  Audio mix = Noise(rate, frames, 2, 0.3f, 7);
  const Audio centre = CentreTone(rate, frames);
  for (std::size_t i = 0; i < mix.samples.size(); ++i) mix.samples[i] += centre.samples[i];
  return mix.samples;
}

double Largest(const std::vector<float>& a, const std::vector<float>& b) {
  double worst = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i)
    worst = std::max(worst, std::fabs(static_cast<double>(a[i]) - b[i]));
  return worst;
}

// Sines of the given frequencies and gains in each channel, interleaved.
struct Partial {
  double hz;
  float left;
  float right;
};
std::vector<float> Partials(int rate, std::int64_t frames, const std::vector<Partial>& partials) {
  std::vector<float> out(2 * static_cast<std::size_t>(frames), 0.0f);
  for (std::int64_t i = 0; i < frames; ++i) {
    for (const Partial& p : partials) {
      const auto s = static_cast<float>(
          std::sin(2.0 * std::numbers::pi * p.hz * static_cast<double>(i) / rate));
      out[2 * static_cast<std::size_t>(i)] += p.left * s;
      out[2 * static_cast<std::size_t>(i) + 1] += p.right * s;
    }
  }
  return out;
}

}  // namespace

// The effect sees the same steps of the stream whatever the host's blocks,
// so the output is the same sample for sample: blocks of one frame, small,
// odd, large and mixed sizes, also processed in place, against the stream
// in one block.
TEST(Lv2Stream, TheOutputIsTheSameWhateverTheHostsBlocks) {
  struct Case {
    int rate;
    bool isolate;
    bool lifter;
  };
  for (const Case& c :
       {Case{44100, false, false}, Case{48000, true, true}, Case{96000, false, false}}) {
    SCOPED_TRACE(std::to_string(c.rate) + (c.isolate ? " isolate" : " remove") +
                 (c.lifter ? " with the lifter" : ""));
    const std::vector<float> input = Mixture(c.rate, c.rate);
    const auto setUp = [&c](Host& host) {
      host.Set(kParamMode, c.isolate ? 1.0f : 0.0f);
      host.Set(kParamEnableLifter, c.lifter ? 1.0f : 0.0f);
    };
    Host whole(c.rate);
    ASSERT_TRUE(whole.Ok());
    setUp(whole);
    const std::vector<float> reference =
        whole.Process(input, {static_cast<std::uint32_t>(input.size() / 2)});
    EXPECT_EQ(whole.Latency(), static_cast<float>(LowLatencyFor(c.rate)));
    // The lifter's silence floor draws from the process-wide generator,
    // whose state differs from run to run.
    const double allowed = c.lifter ? 1e-6 : 0.0;
    for (const std::vector<std::uint32_t>& blocks : std::vector<std::vector<std::uint32_t>>{
             {1}, {64}, {1000}, {4096}, {8192}, {1, 255, 4097, 64, 3}}) {
      Host host(c.rate);
      ASSERT_TRUE(host.Ok());
      setUp(host);
      EXPECT_LE(Largest(host.Process(input, blocks), reference), allowed)
          << "host blocks of " << blocks.front();
    }
    Host inPlace(c.rate);
    ASSERT_TRUE(inPlace.Ok());
    setUp(inPlace);
    EXPECT_LE(Largest(inPlace.ProcessInPlace(input, 64), reference), allowed) << "in place";
  }
}

// With both stages off the effect gives its input back: the output is the
// input delayed by exactly the latency the plug-in reports, silent before
// it (but for the transform's rounding), at every rate and host block; at
// 44.1 and 48 kHz within 45 ms.
TEST(Lv2Stream, TheOutputLagsByTheReportedLatency) {
  for (int rate : {44100, 48000, 96000, 192000}) {
    const std::int64_t latency = LowLatencyFor(rate);
    EXPECT_EQ(latency, EngineDelayFor(rate) + LowLatencyStepFor(rate));
    if (rate <= 48000) {
      EXPECT_LE(static_cast<double>(latency) / rate, 0.045) << rate;
    }
    const std::vector<float> input = Mixture(rate, rate / 2);
    for (std::uint32_t block : {1u, 8192u}) {
      SCOPED_TRACE(std::to_string(rate) + " Hz, host blocks of " + std::to_string(block));
      Host host(rate);
      ASSERT_TRUE(host.Ok());
      host.Set(kParamEnableCentre, 0.0f);
      const std::vector<float> out = host.Process(input, {block});
      EXPECT_EQ(host.Latency(), static_cast<float>(latency));
      const auto shift = 2 * static_cast<std::size_t>(latency);
      double before = 0.0;
      double after = 0.0;
      for (std::size_t i = 0; i < out.size(); ++i) {
        if (i < shift) {
          before = std::max(before, std::fabs(static_cast<double>(out[i])));
        } else {
          after = std::max(after, std::fabs(static_cast<double>(out[i]) - input[i - shift]));
        }
      }
      EXPECT_LE(before, 1e-5);
      EXPECT_LE(after, 1e-5);
    }
  }
}

// Deactivating and activating again starts the stream afresh: the same
// input then gives what a new instance gives.
TEST(Lv2Stream, ActivationStartsTheStreamAfresh) {
  const std::vector<float> input = Mixture(44100, 30000);
  Host fresh(44100);
  ASSERT_TRUE(fresh.Ok());
  const std::vector<float> expected = fresh.Process(input, {512});
  Host host(44100);
  ASSERT_TRUE(host.Ok());
  host.Process(Mixture(44100, 10001), {100});
  host.Deactivate();
  host.Activate();
  EXPECT_EQ(Largest(host.Process(input, {512}), expected), 0.0);
}

TEST(Lv2Stream, RunAllocatesNothingFromItsFirstCallAndTakesControlChanges) {
  Host host(48000);
  ASSERT_TRUE(host.Ok());
  const Audio centre = CentreTone(48000, 48000 * 2);
  const std::vector<float> first(centre.samples.begin(), centre.samples.begin() + 2 * 48000);
  const std::vector<float> second(centre.samples.begin() + 2 * 48000, centre.samples.end());
  host.Set(kParamEnableLifter, 1.0f);
  host.RunEmpty();
  EXPECT_EQ(host.Latency(),
            static_cast<float>(LowLatencyFor(48000)));  // reported even for no frames
  const std::vector<float> removed = host.Process(first, {512});
  host.Set(kParamMode, 1.0f);  // Isolate from here on
  host.Set(kParamGain, 6.0f);
  const std::vector<float> isolated = host.Process(second, {1, 700, 4096});
  EXPECT_EQ(host.RunAllocations(), 0u) << "run() allocated";
  // A centred tone: removed before the change, kept (and louder) after it,
  // once the latency has passed.
  auto rms = [](const std::vector<float>& x, std::size_t from) {
    double sum = 0.0;
    for (std::size_t i = from; i < x.size(); ++i) sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(x.size() - from));
  };
  const std::size_t settled = 2 * 20000;
  EXPECT_LT(rms(removed, settled), 0.1 * rms(first, settled));
  EXPECT_GT(rms(isolated, settled), rms(second, settled));
}

// Each step is one frame whose output starts where the blend of the earlier
// frames stands, so no step's edge is a jump: on smooth partials (a centred
// chord to remove, two off-centre ones to keep), the output moves from the
// last sample of a step to the first of the next by as much as between any
// two samples (averaged over the steps, phase by phase), and its sharpest
// bend is no sharper than in the command line's output.
TEST(Lv2Stream, NoStepEdgeShowsInTheOutput) {
  const int rate = 44100;
  const std::int64_t frames = 4 * rate;
  const std::vector<float> input = Partials(rate, frames,
                                            {{110.0, 0.3f, 0.3f},
                                             {220.0, 0.2f, 0.2f},
                                             {330.0, 0.15f, 0.15f},
                                             {155.0, 0.25f, 0.05f},
                                             {265.0, 0.02f, 0.2f}});
  Host host(rate);
  ASSERT_TRUE(host.Ok());
  const std::vector<float> out = host.Process(input, {64});
  const auto step = static_cast<std::size_t>(LowLatencyStepFor(rate));

  ScratchDir dir;
  Audio audio;
  audio.sampleRate = rate;
  audio.channels = 2;
  audio.samples = input;
  WriteAudio(dir / "in.wav", audio, 0x010006);  // WAV, 32-bit float
  const RunResult r = RunCorvane({"process", dir / "in.wav", "-o", dir / "cli.wav", "--quiet"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<float> cli = ReadAudio(dir / "cli.wav").samples;

  const auto at = [](const std::vector<float>& x, std::size_t frame, int channel) {
    return static_cast<double>(x[2 * frame + static_cast<std::size_t>(channel)]);
  };
  // From one second on, well past the start.
  const auto first = static_cast<std::size_t>(rate);
  const auto last = static_cast<std::size_t>(frames) - 1;
  std::vector<double> moveByPhase(step, 0.0);
  double bend = 0.0;
  double bendCli = 0.0;
  for (std::size_t f = first; f < last; ++f) {
    for (int c = 0; c < 2; ++c) {
      moveByPhase[f % step] += std::fabs(at(out, f, c) - at(out, f - 1, c));
      bend = std::max(bend, std::fabs(at(out, f + 1, c) - 2.0 * at(out, f, c) + at(out, f - 1, c)));
      bendCli =
          std::max(bendCli, std::fabs(at(cli, f + 1, c) - 2.0 * at(cli, f, c) + at(cli, f - 1, c)));
    }
  }
  // Phase 0: from a step's last output sample to the next step's first.
  double within = 0.0;
  for (std::size_t p = 1; p < step; ++p) within += moveByPhase[p];
  within /= static_cast<double>(step - 1);
  EXPECT_NEAR(moveByPhase[0], within, 0.01 * within);
  EXPECT_LE(bend, bendCli);
}

// The same through lilv's own file processor, as a user would try it: one
// frame per run, the output what this program's host gives for the file in
// one block.
TEST(Lv2Stream, Lv2applyGivesTheSameOutput) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer build's plug-in loads only into programs built with the sanitizer";
#endif
  if (std::system("command -v lv2apply >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "lv2apply is not installed (lilv-utils)";
  ScratchDir dir;
  Audio input;
  input.sampleRate = 44100;
  input.channels = 2;
  input.samples = Mixture(44100, 44100);
  WriteAudio(dir / "in.wav", input, 0x010006);
  const std::string command = "LV2_PATH='" + std::string(CORVANE_LV2_DIR) + "' lv2apply -i '" +
                              (dir / "in.wav") + "' -o '" + (dir / "lv2.wav") +
                              "' -c mode 1 -c gain_db 6 " + kUri + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  Host host(44100);
  ASSERT_TRUE(host.Ok());
  host.Set(kParamMode, 1.0f);
  host.Set(kParamGain, 6.0f);
  const std::vector<float> expected = host.Process(input.samples, {44100});
  const Audio viaLv2apply = ReadAudio(dir / "lv2.wav");
  ASSERT_EQ(viaLv2apply.samples.size(), expected.size());
  EXPECT_EQ(Largest(viaLv2apply.samples, expected), 0.0);
}
