// Remove and Isolate on signals whose answer is known: a tone in the centre
// (the same in both channels) and the same tone in the left channel only.
// Levels are measured away from the first and last tenth of a second.
#include <gtest/gtest.h>
#include <sndfile.h>

#include "support/cli_harness.h"

namespace corvane::clitest {
namespace {

constexpr int kRate = 44100;
constexpr std::int64_t kFrames = kRate;  // one second

struct SeparationCase {
  const char* name;
  bool centreSignal;  // else left only
  const char* mode;
  double minDropDb;  // the output is at least this much lower...
  double maxDropDb;  // ...and at most this much
};

void PrintTo(const SeparationCase& c, std::ostream* os) { *os << c.name; }

class Separation : public testing::TestWithParam<SeparationCase> {};

TEST_P(Separation, LevelChangesAsTheModeSays) {
  const SeparationCase c = GetParam();
  ScratchDir dir;
  const Audio input = c.centreSignal ? CentreTone(kRate, kFrames) : LeftOnlyTone(kRate, kFrames);
  WriteAudio(dir / "in.wav", input, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  const RunResult run = RunCorvane({"process", dir / "in.wav", "-o", dir / "out.wav", "--mode",
                                    c.mode, "--quiet", "--preset", "default"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Audio output = ReadAudio(dir / "out.wav");
  ASSERT_EQ(output.Frames(), kFrames);

  const std::int64_t from = kRate / 10;
  const std::int64_t to = kFrames - kRate / 10;
  const double drop = Db(Rms(input, from, to) / Rms(output, from, to));
  RecordProperty("drop_db", std::to_string(drop));
  EXPECT_GE(drop, c.minDropDb) << c.name;
  EXPECT_LE(drop, c.maxDropDb) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    CentreAndSide, Separation,
    testing::Values(SeparationCase{"centre removed", true, "remove", 20.0, 1000.0},
                    SeparationCase{"centre kept by isolate", true, "isolate", -1.0, 1.0},
                    SeparationCase{"side survives remove", false, "remove", -1.0, 1.0},
                    SeparationCase{"side removed by isolate", false, "isolate", 20.0, 1000.0}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& ch : name) ch = ch == ' ' ? '_' : ch;
      return name;
    });

// In a mix of both, Remove takes the centre out and leaves the side: the
// right channel (centre only) drops, the left (centre and side) keeps the
// side's level.
TEST(SeparationMix, RemoveKeepsTheSideOfAMix) {
  ScratchDir dir;
  Audio mix = CentreTone(kRate, kFrames);
  const Audio side = Noise(kRate, kFrames, 2, 0.1f, 3);
  for (std::int64_t i = 0; i < kFrames; ++i) mix.samples[2 * i] += side.samples[2 * i];
  WriteAudio(dir / "mix.wav", mix, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  const RunResult run = RunCorvane(
      {"process", dir / "mix.wav", "-o", dir / "karaoke.wav", "--quiet", "--preset", "default"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Audio out = ReadAudio(dir / "karaoke.wav");
  const std::int64_t from = kRate / 10;
  const std::int64_t to = kFrames - kRate / 10;
  const double rightDrop = Db(Rms(mix, from, to, 1) / Rms(out, from, to, 1));
  EXPECT_GE(rightDrop, 10.0) << "the centre should be much lower in the right channel";
  const double leftVersusSide = Db(Rms(out, from, to, 0) / Rms(side, from, to, 0));
  EXPECT_GT(leftVersusSide, -6.0) << "the side part should mostly survive";
}

}  // namespace
}  // namespace corvane::clitest
