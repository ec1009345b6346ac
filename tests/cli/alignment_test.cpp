// The output lines up with the input and is just as long: with both stages
// off and the gain at 0 dB the effect is a pure delay, which the program
// must take out exactly, at every rate factor, for 16-bit and float files
// and in both ways of driving the effect.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>

#include "support/cli_harness.h"

namespace corvane::clitest {
namespace {

// The effect's own values with both stages off and no balance correction:
// the effect passes the input through, delayed by its latency.
const std::vector<std::string> kPassThrough = {"--preset",  "default", "--balance", "off",
                                               "--centre",  "off",     "--lifter",  "off",
                                               "--gain-db", "0",       "--quiet"};

struct AlignmentCase {
  int sampleRate;
  bool pcm16;
  const char* drive;
};

std::string CaseName(const testing::TestParamInfo<AlignmentCase>& info) {
  return std::to_string(info.param.sampleRate) + (info.param.pcm16 ? "_pcm16_" : "_float_") +
         info.param.drive;
}

void PrintTo(const AlignmentCase& c, std::ostream* os) {
  *os << c.sampleRate << (c.pcm16 ? " Hz 16-bit " : " Hz float ") << c.drive;
}

class Alignment : public testing::TestWithParam<AlignmentCase> {};

TEST_P(Alignment, OutputEqualsInputSampleForSample) {
  const AlignmentCase c = GetParam();
  ScratchDir dir;
  // A third of a second and an odd remainder, so that the end falls inside
  // a buffer; amplitudes below half scale keep the 16-bit round trip exact.
  const std::int64_t frames = c.sampleRate / 3 + 77;
  const Audio input = Noise(c.sampleRate, frames, 2, 0.45f, static_cast<unsigned>(c.sampleRate));
  const int format = SF_FORMAT_WAV | (c.pcm16 ? SF_FORMAT_PCM_16 : SF_FORMAT_FLOAT);
  WriteAudio(dir / "in.wav", input, format);

  std::vector<std::string> args = {"process",       dir / "in.wav", "-o",
                                   dir / "out.wav", "--drive",      c.drive};
  args.insert(args.end(), kPassThrough.begin(), kPassThrough.end());
  const RunResult run = RunCorvane(args);
  ASSERT_EQ(run.exitCode, 0) << run.err;

  const Audio output = ReadAudio(dir / "out.wav");
  EXPECT_EQ(output.format, format);
  EXPECT_EQ(output.sampleRate, c.sampleRate);
  ASSERT_EQ(output.Frames(), frames);
  if (c.pcm16) {
    const std::vector<std::int16_t> in = ReadPcm16(dir / "in.wav");
    const std::vector<std::int16_t> out = ReadPcm16(dir / "out.wav");
    int worst = 0;
    for (std::size_t i = 0; i < in.size(); ++i) worst = std::max(worst, std::abs(in[i] - out[i]));
    EXPECT_LE(worst, 1) << "largest difference in 16-bit steps";
  } else {
    double worst = 0.0;
    std::size_t where = 0;
    for (std::size_t i = 0; i < input.samples.size(); ++i) {
      const double d = std::fabs(static_cast<double>(input.samples[i]) - output.samples[i]);
      if (d > worst) {
        worst = d;
        where = i;
      }
    }
    EXPECT_LT(worst, 2e-5) << "at frame " << where / 2;
  }
}

INSTANTIATE_TEST_SUITE_P(
    RatesFormatsAndDrives, Alignment,
    testing::Values(AlignmentCase{44100, true, "direct"}, AlignmentCase{44100, false, "direct"},
                    AlignmentCase{48000, true, "direct"}, AlignmentCase{48000, false, "direct"},
                    AlignmentCase{96000, true, "direct"}, AlignmentCase{96000, false, "direct"},
                    AlignmentCase{44100, true, "reblocking"},
                    AlignmentCase{44100, false, "reblocking"},
                    AlignmentCase{96000, false, "reblocking"},
                    AlignmentCase{192000, false, "reblocking"},
                    AlignmentCase{192000, true, "direct"}),
    CaseName);

// Files shorter than the latency come out just as long (an empty one is
// refused: no format has a useful empty file, see the errors tests).
TEST(AlignmentLength, ShortFilesKeepTheirLength) {
  ScratchDir dir;
  for (const std::int64_t frames : {std::int64_t{1}, std::int64_t{1000}}) {
    const Audio input = Noise(44100, frames, 2, 0.3f, 7);
    const std::string in = dir / ("in" + std::to_string(frames) + ".wav");
    const std::string out = dir / ("out" + std::to_string(frames) + ".wav");
    WriteAudio(in, input, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const RunResult run = RunCorvane({"process", in, "-o", out, "--quiet", "--preset", "default"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadAudio(out).Frames(), frames);
  }
}

// --start and --duration cut the excerpt out of the input before the effect:
// the output is the excerpt, aligned.
TEST(AlignmentExcerpt, StartAndDurationSelectTheExcerpt) {
  ScratchDir dir;
  const int rate = 48000;
  const Audio input = Noise(rate, rate, 2, 0.4f, 11);
  WriteAudio(dir / "in.wav", input, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  std::vector<std::string> args = {"process", dir / "in.wav", "-o",         dir / "cut.wav",
                                   "--start", "0.5",          "--duration", "0:00.25"};
  args.insert(args.end(), kPassThrough.begin(), kPassThrough.end());
  const RunResult run = RunCorvane(args);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Audio cut = ReadAudio(dir / "cut.wav");
  ASSERT_EQ(cut.Frames(), rate / 4);
  double worst = 0.0;
  for (std::size_t i = 0; i < cut.samples.size(); ++i) {
    worst =
        std::max(worst, std::fabs(static_cast<double>(cut.samples[i]) - input.samples[i + rate]));
  }
  EXPECT_LT(worst, 2e-5);

  // A duration past the end stops at the end.
  const RunResult tail = RunCorvane({"process", dir / "in.wav", "-o", dir / "tail.wav", "--start",
                                     "0.75", "--duration", "10", "--quiet", "--preset", "default"});
  ASSERT_EQ(tail.exitCode, 0) << tail.err;
  EXPECT_EQ(ReadAudio(dir / "tail.wav").Frames(), rate / 4);
}

}  // namespace
}  // namespace corvane::clitest
