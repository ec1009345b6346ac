// What comes out: names and formats of the outputs, the JSON summary, the
// progress lines, `info`, and the demo.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "support/cli_harness.h"
#include "corvane/CorvaneX20.h"
#include "separation/effect_session.h"
#include "separation/refine_recipe.h"
#include "separation/spectral_refiner.h"

namespace corvane::clitest {
namespace {

// Three inputs that differ in container, encoding, rate and length go through one batch run, so
// each output can be checked for its own name, format and frame count against its own input.
TEST(Outputs, BatchNamesFollowTheModeAndKeepTheInputFormat) {
  ScratchDir dir;
  WriteAudio(dir / "a.wav", Noise(44100, 9000, 2, 0.3f, 1), SF_FORMAT_WAV | SF_FORMAT_PCM_24);
  WriteAudio(dir / "b.flac", Noise(48000, 7000, 2, 0.3f, 2), SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  WriteAudio(dir / "c.aiff", Noise(96000, 20000, 2, 0.3f, 3), SF_FORMAT_AIFF | SF_FORMAT_FLOAT);
  for (const char* mode : {"remove", "isolate"}) {
    // The mode's word goes between the input's stem and its extension, so in remove mode a.wav
    // becomes out/a.karaoke.wav and in isolate mode out/a.vocals.wav.
    const std::string word = std::string(mode) == "remove" ? "karaoke" : "vocals";
    // The effect's own output: 16-bit files reach it as 16-bit buffers.
    const RunResult run =
        RunCorvane({"process", dir / "a.wav", dir / "b.flac", dir / "c.aiff", "--out-dir",
                    dir / "out", "-j", "3", "--mode", mode, "--json", "--refine", "off"});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const Audio a = ReadAudio(dir / ("out/a." + word + ".wav"));
    EXPECT_EQ(a.format, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    EXPECT_EQ(a.Frames(), 9000);
    const Audio b = ReadAudio(dir / ("out/b." + word + ".flac"));
    EXPECT_EQ(b.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    EXPECT_EQ(b.sampleRate, 48000);
    EXPECT_EQ(b.Frames(), 7000);
    const Audio c = ReadAudio(dir / ("out/c." + word + ".aiff"));
    EXPECT_EQ(c.format, SF_FORMAT_AIFF | SF_FORMAT_FLOAT);
    EXPECT_EQ(c.Frames(), 20000);

    // One JSON line per file, in the order they finished.
    std::istringstream lines(run.out);
    std::string line;
    // With -j 3 the files finish in any order, so the JSON lines are keyed by input; three
    // distinct keys prove that each input got exactly one line.
    std::map<std::string, nlohmann::json> byInput;
    while (std::getline(lines, line)) {
      const nlohmann::json j = nlohmann::json::parse(line);
      byInput[j["input"].get<std::string>()] = j;
    }
    ASSERT_EQ(byInput.size(), 3u) << run.out;
    const nlohmann::json& jb = byInput[dir / "b.flac"];
    EXPECT_TRUE(jb["ok"].get<bool>());
    EXPECT_EQ(jb["output"], dir / ("out/b." + word + ".flac"));
    EXPECT_EQ(jb["frames"], 7000);
    EXPECT_EQ(jb["sample_rate"], 48000);
    // The 16-bit FLAC reports pcm16, yet the 24-bit a.wav reports float32 below, so this field
    // names the buffer the effect was given, not the file's bit depth.
    EXPECT_EQ(jb["sample_format"], "pcm16");
    // With refinement off only the effect's latency is compensated: 1280 frames at 48000 Hz here
    // and 2560 at 96000 Hz for c.aiff.
    EXPECT_EQ(jb["latency_compensated"], 1280);
    EXPECT_GT(jb["peak"].get<double>(), 0.0);
    EXPECT_EQ(jb["clipped_samples"], 0);
    EXPECT_EQ(byInput[dir / "c.aiff"]["latency_compensated"], 2560);
    EXPECT_EQ(byInput[dir / "a.wav"]["sample_format"], "float32");
  }
}

TEST(Outputs, ExtensionPicksTheOutputFormat) {
  struct Case {
    int inputFormat;
    const char* output;
    int expected;
  };
  const std::vector<Case> cases = {
      {SF_FORMAT_WAV | SF_FORMAT_PCM_16, "x.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
      {SF_FORMAT_WAV | SF_FORMAT_FLOAT, "x.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
      {SF_FORMAT_FLAC | SF_FORMAT_PCM_24, "x.WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_24},
      {SF_FORMAT_WAV | SF_FORMAT_PCM_16, "x.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
      {SF_FORMAT_WAV | SF_FORMAT_FLOAT, "x.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
  };
  ScratchDir dir;
  int n = 0;
  for (const Case& c : cases) {
    const std::string in =
        dir / ("in" + std::to_string(n) + (c.inputFormat & SF_FORMAT_FLAC ? ".flac" : ".wav"));
    // The running number keeps each case's output apart, so no case meets a file left by an
    // earlier one and none needs --force.
    const std::string out = dir / (std::to_string(n) + c.output);
    ++n;
    WriteAudio(in, Noise(44100, 6000, 2, 0.3f, 4), c.inputFormat);
    const RunResult run = RunCorvane({"process", in, "-o", out, "--quiet"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Audio a = ReadAudio(out);
    EXPECT_EQ(a.format, c.expected) << c.output;
    EXPECT_EQ(a.Frames(), 6000) << c.output;
  }
}

TEST(Outputs, ProgressLinesWhenNotATerminalAndNoneWhenQuiet) {
  ScratchDir dir;
  WriteAudio(dir / "song.wav", Noise(44100, 9000, 2, 0.3f, 1), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  // Without -o the output lands next to the input, as song.karaoke.wav; the harness's stderr is
  // not a terminal, so progress comes as plain lines.
  const RunResult run = RunCorvane({"process", dir / "song.wav"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("song.wav: processing\n"), std::string::npos) << run.err;
  // The effect's latency and the refinement stage's are compensated.
  const std::int64_t latency =
      1280 + cli::SpectralRefiner(44100, cli::RefineRecipeFor(false)).Latency();
  // 9000 frames at 44100 Hz last 0.204 s, shown as 0:00.2.
  EXPECT_NE(run.err.find(dir / "song.wav -> " + dir / "song.karaoke.wav: 0:00.2, latency of " +
                         std::to_string(latency) + " frames compensated, peak "),
            std::string::npos)
      << run.err;
  // Without --preset the built-in karaoke preset is used, the output is
  // refined, and the line says so.
  EXPECT_NE(run.err.find("; preset karaoke (the default for Remove); refined; "), std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << "no terminal codes in plain output";
  EXPECT_TRUE(run.out.empty());

  // The first run already wrote song.karaoke.wav, so without --force this run would be refused
  // instead of checking silence.
  const RunResult quiet = RunCorvane({"process", dir / "song.wav", "--force", "--quiet"});
  ASSERT_EQ(quiet.exitCode, 0);
  EXPECT_TRUE(quiet.err.empty()) << quiet.err;
  EXPECT_TRUE(quiet.out.empty()) << quiet.out;
}

// An output beyond full scale is warned about (also with --quiet): a float
// file keeps the samples, other encodings were clipped. Within full scale,
// nothing is said.
TEST(Outputs, AnOutputBeyondFullScaleIsWarnedAbout) {
  ScratchDir dir;
  // A gain of +20 dB multiplies the samples by ten, so every sample above 0.1 in the input goes
  // past full scale.
  WriteAudio(dir / "in.wav", Noise(44100, 22050, 2, 0.5f, 3), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  struct Case {
    const char* output;
    const char* gainDb;
    const char* warning;  // empty: none
  };
  const Case cases[] = {
      {"loud.wav", "20",
       "dBFS, above full scale: the float file keeps it, but players clip it; lower --gain-db by"},
      {"loud.flac", "20",
       "samples reached full scale and were clipped; a lower --gain-db avoids it."},
      {"fine.wav", "0", ""},
  };
  for (const Case& c : cases) {
    const RunResult run =
        RunCorvane({"process", dir / "in.wav", "-o", dir / c.output, "--gain-db", c.gainDb, "-q"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // With -q every other line is silenced, so an empty stderr shows that no warning was given.
    if (*c.warning == '\0') {
      EXPECT_TRUE(run.err.empty()) << run.err;
    } else {
      // The warning names the output file it concerns, after the corvane: warning: prefix.
      EXPECT_NE(run.err.find("corvane: warning: " + dir / c.output), std::string::npos) << run.err;
      EXPECT_NE(run.err.find(c.warning), std::string::npos) << run.err;
    }
  }
}

TEST(Info, ShowsFormatRateLengthAndLatency) {
  ScratchDir dir;
  WriteAudio(dir / "a.wav", Noise(96000, 48000, 2, 0.3f, 1), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  const RunResult direct = RunCorvane({"info", dir / "a.wav"});
  ASSERT_EQ(direct.exitCode, 0) << direct.err;
  // 48000 frames at 96000 Hz last 0.5 s, and 2560 frames at 96000 Hz are 26.67 ms, shown rounded
  // to 26.7 ms.
  for (const char* text :
       {"WAV (Microsoft), Signed 16 bit PCM, 2 channels", "96000 Hz", "0:00.5 (48000 frames)",
        "16-bit buffers", "latency 2560 frames (26.7 ms)"}) {
    EXPECT_NE(direct.out.find(text), std::string::npos) << text << "\n" << direct.out;
  }
  const RunResult reblocking = RunCorvane({"info", dir / "a.wav", "--drive", "reblocking"});
  // The reblocking drive reports a different latency for the same file, so the figure depends on
  // the drive as well as the rate.
  EXPECT_NE(reblocking.out.find("latency 12390 frames"), std::string::npos) << reblocking.out;
}

TEST(Demo, WritesTheMixAndBothOutputsAndMeasuresTheDrop) {
  ScratchDir dir;
  const RunResult run = RunCorvane({"demo", dir / "demo", "--quiet"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Audio mix = ReadAudio(dir / "demo/demo-mix.wav");
  EXPECT_EQ(mix.channels, 2);
  // The demo mix is eight seconds of stereo at 44100 Hz, and both outputs must keep its length
  // exactly.
  EXPECT_EQ(mix.Frames(), 8 * 44100);
  EXPECT_EQ(ReadAudio(dir / "demo/demo-mix.karaoke.wav").Frames(), mix.Frames());
  EXPECT_EQ(ReadAudio(dir / "demo/demo-mix.vocals.wav").Frames(), mix.Frames());

  // "Remove: the centre line is 13.0 dB lower in ..."
  const std::string marker = "the centre line is ";
  const std::size_t at = run.out.find(marker);
  ASSERT_NE(at, std::string::npos) << run.out;
  // std::stod reads only the leading number after the marker, so "13.0 dB lower" yields 13.0.
  const double drop = std::stod(run.out.substr(at + marker.size()));
  EXPECT_GT(drop, 10.0) << run.out;

  // A second run refuses to replace the files, unless forced.
  EXPECT_EQ(RunCorvane({"demo", dir / "demo", "--quiet"}).exitCode, 1);
  EXPECT_EQ(RunCorvane({"demo", dir / "demo", "--quiet", "--force"}).exitCode, 0);
}

// -v tells what the effect reported during the run, after the run's own
// lines; a clean run says that it reported nothing. -v and -q contradict.
TEST(Outputs, VerboseTellsWhatTheEffectReported) {
  ScratchDir dir;
  WriteAudio(dir / "song.wav", Noise(44100, 9000, 2, 0.3f, 1), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  const RunResult run = RunCorvane({"process", dir / "song.wav", "-v", "-j", "2"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::size_t done = run.err.find(dir / "song.wav -> ");
  // The report line must sit after the run's own result line, so both positions are found and
  // compared.
  const std::size_t told = run.err.find("corvane: the effect reported nothing\n");
  ASSERT_NE(done, std::string::npos) << run.err;
  ASSERT_NE(told, std::string::npos) << run.err;
  EXPECT_LT(done, told);

  // Without -v no report line appears at all, not even the one saying nothing was reported.
  const RunResult plain = RunCorvane({"process", dir / "song.wav", "--force"});
  EXPECT_EQ(plain.err.find("the effect reported"), std::string::npos) << plain.err;

  const RunResult both = RunCorvane({"process", dir / "song.wav", "--force", "-v", "-q"});
  // Combining -v with -q is a usage error, exit code 2, and processing is not attempted.
  EXPECT_EQ(both.exitCode, 2) << both.err;
  EXPECT_NE(both.err.find("excludes"), std::string::npos) << both.err;
}

// What the effect reports reaches the command line through the library's
// drain: each message once, with its count, in the order of first report,
// and only once.
TEST(Outputs, EffectReportsAreDrainedOnceWithTheirCounts) {
  // Starting lost at -1 lets the later check prove that the drain actually wrote a count of zero.
  std::int64_t lost = -1;
  // This first drain empties reports left by earlier work in the same process, so the next drain
  // sees only this test's effect.
  cli::DrainEffectReports(lost);  // whatever came before
  CorvaneEffect effect = DelphiCreateEffect();
  ASSERT_NE(effect, nullptr);
  // An 8-bit stereo format, whose samples the effect reports it cannot convert, so each transform
  // leaves the buffer unprocessed and raises a report.
  const CorvaneWaveFormat eightBit{0x55, 2, 44100, 44100 * 2, 2, 8, 0};
  DelphiSetInputFormat(effect, &eightBit);
  std::uint8_t bytes[64] = {};
  // The same failure happens three times, yet it must come back as one report whose count is
  // three.
  for (int i = 0; i < 3; ++i) DelphiTransformInPlace(effect, bytes, 32);
  DelphiFreeEffect(effect);

  const std::vector<cli::EffectReport> reports = cli::DrainEffectReports(lost);
  EXPECT_EQ(lost, 0);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(
      reports[0].message,
      "the input format's samples cannot be converted safely; the buffer was left unprocessed");
  EXPECT_EQ(reports[0].count, 3);
  // A drain consumes what it returns, so a second call right after finds nothing.
  EXPECT_TRUE(cli::DrainEffectReports(lost).empty());
}

}  // namespace
}  // namespace corvane::clitest
