// One file on several cores: `-j N` with fewer files than N splits each file
// into pieces, each processed by an effect of its own primed with the input
// before the piece. Without the lifter the output is the one-core output
// sample for sample, whatever the length (pieces of 16 buffers of 10240
// frames per rate factor, ending anywhere); with the lifter, whose silence
// floor comes from a generator the effects share, it differs by less than
// 1e-6.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support/cli_harness.h"

namespace corvane::clitest {
namespace {

// A centre tone with noise on the sides, so that both stages have work.
Audio Mix(int rate, std::int64_t frames) {
  Audio mix = CentreTone(rate, frames);
  const Audio noise = Noise(rate, frames, 2, 0.2f, 5);
  for (std::size_t i = 0; i < mix.samples.size(); ++i)
    mix.samples[i] = 0.5f * mix.samples[i] + noise.samples[i];
  return mix;
}

struct SplitCase {
  const char* name;
  int rate;
  bool pcm16;
  std::int64_t frames;
  std::vector<std::string> options;
  int jobs;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class Split : public testing::TestWithParam<SplitCase> {};

constexpr std::int64_t kPiece = 16 * 10240;  // frames per piece at rate factor 1

}  // namespace

TEST_P(Split, OutputEqualsTheOneCoreOutput) {
  const SplitCase& c = GetParam();
  ScratchDir dir;
  WriteAudio(dir / "in.wav", Mix(c.rate, c.frames),
             SF_FORMAT_WAV | (c.pcm16 ? SF_FORMAT_PCM_16 : SF_FORMAT_FLOAT));
  const auto run = [&](int jobs, const std::string& out) {
    std::vector<std::string> args = {"process", dir / "in.wav", "-o",
                                     dir / out, "-j",           std::to_string(jobs),
                                     "--quiet", "--preset",     "default"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunResult r = RunCorvane(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
  };
  run(1, "one.wav");
  run(c.jobs, "split.wav");

  if (c.pcm16) {
    const std::vector<std::int16_t> one = ReadPcm16(dir / "one.wav");
    const std::vector<std::int16_t> split = ReadPcm16(dir / "split.wav");
    ASSERT_EQ(split.size(), static_cast<std::size_t>(2 * c.frames));
    EXPECT_EQ(split, one);
    return;
  }
  const Audio one = ReadAudio(dir / "one.wav");
  const Audio split = ReadAudio(dir / "split.wav");
  ASSERT_EQ(split.Frames(), c.frames);
  const bool lifter = std::find(c.options.begin(), c.options.end(), "on") != c.options.end();
  std::size_t differing = 0, first = 0;
  double worst = 0.0;
  for (std::size_t i = 0; i < one.samples.size(); ++i) {
    const double d = std::fabs(static_cast<double>(one.samples[i]) - split.samples[i]);
    if (d > 0.0 && differing++ == 0) first = i;
    worst = std::max(worst, d);
  }
  if (lifter) {
    EXPECT_LT(worst, 1e-6);
  } else {
    EXPECT_EQ(differing, 0u) << "the first at frame " << first / 2 << ", the largest difference "
                             << worst;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, Split,
    testing::Values(
        // Two and a half pieces, the end inside a buffer.
        SplitCase{"float_44k", 44100, false, 5 * kPiece / 2 + 777, {}, 2},
        SplitCase{"pcm16_44k_isolate", 44100, true, 5 * kPiece / 2 + 777, {"--mode", "isolate"}, 2},
        // Three workers; the input ends exactly at a piece's end.
        SplitCase{"float_48k_three_cores_whole_pieces", 48000, false, 3 * kPiece, {}, 3},
        // Rate factor 2: pieces twice as long.
        SplitCase{"pcm16_96k", 96000, true, 2 * 2 * kPiece + 5000, {}, 2},
        // Shorter than a piece: one piece, one worker busy.
        SplitCase{"float_short", 44100, false, 20000, {}, 2},
        SplitCase{"float_44k_lifter", 44100, false, 5 * kPiece / 2 + 777, {"--lifter", "on"}, 2},
        // Re-blocking keeps its one effect.
        SplitCase{"float_reblocking", 44100, false, 3 * kPiece / 2, {"--drive", "reblocking"}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace corvane::clitest
