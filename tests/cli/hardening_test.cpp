// The program attacked with bad input and hostile conditions: samples that
// are not numbers, a disk that fills up (also at the very end, where an
// encoder flushes), signals while it waits on a pipe, an abort inside an
// encoder. Each ends with a clear message and exit code and leaves no
// partial or temporary file behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <thread>

#include "support/cli_harness.h"

namespace corvane::clitest {
namespace {

void ExpectOnly(const ScratchDir& dir, std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  EXPECT_EQ(dir.List(), names);
}

// ---------------------------------------------------------------------------
// Samples that are not finite: silence before the effect, counted, warned
// about; no encoder ever sees one.

struct FormatCase {
  const char* extension;
  bool exact;  // the output can be compared sample for sample
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.extension; }

class NonFiniteInput : public ::testing::TestWithParam<FormatCase> {};

TEST_P(NonFiniteInput, AreSilenceCountedAndNeverReachTheWriter) {
  const FormatCase& c = GetParam();
  ScratchDir dir;
  Audio input = Noise(44100, 30000, 2, 0.3f, 4);
  Audio zeroed = input;
  const float hostile[] = {std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity()};
  const std::size_t where[] = {2 * 5000, 2 * 12000 + 1, 2 * 29999};
  for (int i = 0; i < 3; ++i) {
    input.samples[where[i]] = hostile[i];
    zeroed.samples[where[i]] = 0.0f;
  }
  WriteAudio(dir / "in.wav", input, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  WriteAudio(dir / "zeroed.wav", zeroed, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  const std::string out = dir / (std::string("out.") + c.extension);
  const std::string reference = dir / (std::string("reference.") + c.extension);

  const RunResult run = RunCorvane({"process", dir / "in.wav", "-o", out, "--json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(
      run.err.find("warning: " + dir / "in.wav" +
                   " holds 3 samples that are not finite (NaN or infinity); processed as silence."),
      std::string::npos)
      << run.err;
  const nlohmann::json summary = nlohmann::json::parse(run.out);
  EXPECT_EQ(summary["nonfinite_input_samples"], 3);
  EXPECT_EQ(summary["nonfinite_output_samples"], 0);
  EXPECT_LT(summary["peak"].get<double>(), 1.0);

  const Audio written = ReadAudio(out);
  EXPECT_EQ(written.Frames(), 30000);
  EXPECT_TRUE(std::all_of(written.samples.begin(), written.samples.end(),
                          [](float x) { return std::isfinite(x); }));
  if (c.exact) {
    ASSERT_EQ(RunCorvane({"process", dir / "zeroed.wav", "-o", reference, "--quiet"}).exitCode, 0);
    EXPECT_TRUE(ReadAudio(reference).samples == written.samples);
    ExpectOnly(dir, {"in.wav", std::string("out.") + c.extension,
                     std::string("reference.") + c.extension, "zeroed.wav"});
  } else {
    ExpectOnly(dir, {"in.wav", std::string("out.") + c.extension, "zeroed.wav"});
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, NonFiniteInput,
                         ::testing::Values(FormatCase{"wav", true}, FormatCase{"flac", true},
                                           FormatCase{"mp3", false}, FormatCase{"ogg", false}),
                         [](const auto& info) { return std::string(info.param.extension); });

// Samples far beyond full scale (finite) reach a lossy encoder as full
// scale: the MP3 encoder aborts on them.
TEST(HugeInput, ALossyEncoderGetsFullScaleAtMost) {
  ScratchDir dir;
  Audio input = Noise(44100, 20000, 2, 0.3f, 6);
  for (std::size_t frame = 0; frame < 20000; frame += 1000) {
    input.samples[2 * frame] = frame % 3000 ? 1e30f : -1e30f;
    input.samples[2 * frame + 1] = frame % 2000 ? -1e30f : 1e30f;
  }
  WriteAudio(dir / "in.wav", input, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  ASSERT_GT(ReadAudio(dir / "in.wav").samples[2000], 1e29f);
  // The effect's own values: with them the huge samples come out huge.
  const RunResult run = RunCorvane(
      {"process", dir / "in.wav", "-o", dir / "out.mp3", "--json", "--preset", "default"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_GT(nlohmann::json::parse(run.out)["clipped_samples"].get<long>(), 0);
  ExpectOnly(dir, {"in.wav", "out.mp3"});
}

// ---------------------------------------------------------------------------
// A full disk: every write the system refuses is reported with its reason,
// also the last one, where an encoder flushes and finishes the header.

struct DiskCase {
  const char* extension;
  bool atTheEnd;  // the limit is one byte short of the whole file
};

void PrintTo(const DiskCase& c, std::ostream* os) {
  *os << c.extension << (c.atTheEnd ? "_end" : "_early");
}

class DiskFull : public ::testing::TestWithParam<DiskCase> {};

TEST_P(DiskFull, SaysSoAndLeavesNothing) {
  const DiskCase& c = GetParam();
  ScratchDir dir;
  WriteAudio(dir / "in.wav", Noise(44100, 3 * 44100, 2, 0.3f, 2), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  const std::string out = dir / (std::string("out.") + c.extension);
  RunLimits limits;
  limits.fileSizeBytes = 20000;
  if (c.atTheEnd) {
    ASSERT_EQ(RunCorvane({"process", dir / "in.wav", "-o", out, "--quiet"}).exitCode, 0);
    limits.fileSizeBytes = static_cast<std::int64_t>(std::filesystem::file_size(out)) - 1;
    std::filesystem::remove(out);
  }
  const RunResult run = RunCorvane({"process", dir / "in.wav", "-o", out}, limits);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find(out + " could not be written: File too large."), std::string::npos)
      << run.err;
  ExpectOnly(dir, {"in.wav"});
}

INSTANTIATE_TEST_SUITE_P(Formats, DiskFull,
                         ::testing::Values(DiskCase{"wav", false}, DiskCase{"flac", false},
                                           DiskCase{"mp3", false}, DiskCase{"ogg", false},
                                           DiskCase{"wav", true}, DiskCase{"flac", true},
                                           DiskCase{"mp3", true}, DiskCase{"ogg", true}),
                         [](const auto& info) {
                           return std::string(info.param.extension) +
                                  (info.param.atTheEnd ? "_at_the_end" : "_early");
                         });

// ---------------------------------------------------------------------------
// Signals: the program always ends promptly, with 128 + the signal's number,
// and removes what it was writing.

// Waits until `pred` holds, at most `seconds`.
template <typename Pred>
bool WaitFor(Pred&& pred, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Whether process `pid` holds `path` open.
bool HoldsOpen(pid_t pid, const std::string& path) {
  std::error_code ec;
  const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(fds, ec)) {
    if (std::filesystem::read_symlink(entry.path(), ec) == path) return true;
  }
  return false;
}

bool HasTemporary(const ScratchDir& dir) {
  for (const std::string& name : dir.List()) {
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0) return true;
  }
  return false;
}

// A 16-bit stereo WAV header for 10 s of audio and the first 0.2 s of it.
std::string StalledWavStart() {
  return Pcm16StereoWavHeader(441000) + std::string(8820 * 4, '\x01');
}

struct SignalCase {
  const char* name;
  int signal;
  bool writerStalls;  // a writer came, sent the start of a file and went quiet
  int exitCode;       // -1: ended by the signal itself
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class SignalOnAPipe : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalOnAPipe, EndsPromptlyAndLeavesNothing) {
  const SignalCase& c = GetParam();
  ScratchDir dir;
  const std::string fifo = dir / "in.wav";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string outFile = dir.Path() + ".out";
  const std::string errFile = dir.Path() + ".err";
  const pid_t pid = StartCorvane({"process", fifo, "-o", dir / "out.mp3"}, outFile, errFile);

  int writer = -1;
  if (c.writerStalls) {
    std::signal(SIGPIPE, SIG_IGN);
    writer = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    const std::string start = StalledWavStart();
    ASSERT_EQ(::write(writer, start.data(), start.size()), static_cast<ssize_t>(start.size()));
    EXPECT_TRUE(WaitFor([&] { return HasTemporary(dir); }, 20.0));
  } else {
    // Waiting for a writer that never comes.
    EXPECT_TRUE(WaitFor([&] { return HoldsOpen(pid, fifo); }, 20.0));
  }
  const auto sent = std::chrono::steady_clock::now();
  ::kill(pid, c.signal);
  const RunResult run = FinishCorvane(pid, outFile, errFile, 20.0);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
  if (writer >= 0) ::close(writer);

  EXPECT_FALSE(run.timedOut);
  EXPECT_LT(seconds, 5.0);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  if (c.exitCode < 0) {
    EXPECT_EQ(run.signal, c.signal);
  } else {
    EXPECT_NE(run.err.find("interrupted"), std::string::npos) << run.err;
  }
  ExpectOnly(dir, {"in.wav"});
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalOnAPipe,
    ::testing::Values(SignalCase{"sigterm_waiting_for_a_writer", SIGTERM, false, 143},
                      SignalCase{"sigint_waiting_for_a_writer", SIGINT, false, 130},
                      SignalCase{"sigterm_while_the_writer_stalls", SIGTERM, true, 143},
                      // An encoder's assertion ends the program with an abort:
                      // the file it was writing goes with it.
                      SignalCase{"abort_while_writing", SIGABRT, true, -1},
                      // Every other signal that ends a program and can be
                      // caught: it still ends it, and the file goes first.
                      SignalCase{"sigusr1_while_writing", SIGUSR1, true, -1},
                      SignalCase{"sigusr2_while_writing", SIGUSR2, true, -1},
                      SignalCase{"sighup_while_writing", SIGHUP, true, -1},
                      SignalCase{"sigxcpu_while_writing", SIGXCPU, true, -1},
                      SignalCase{"realtime_signal_while_writing", SIGRTMIN + 2, true, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Standard output whose reader has gone (`corvane ... --json | head -c 0`):
// no SIGPIPE death with a partial file; the failed write is said once, the
// files are all processed, and the exit code says that output was lost.

TEST(ClosedStandardOutput, TheBatchFinishesAndSaysSoOnce) {
  ScratchDir dir;
  WriteAudio(dir / "short.wav", Noise(44100, 4410, 2, 0.3f, 1), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  WriteAudio(dir / "long.wav", Noise(44100, 20 * 44100, 2, 0.3f, 2),
             SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  WriteAudio(dir / "third.wav", Noise(44100, 4410, 2, 0.3f, 3), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  RunLimits limits;
  limits.standardOutputClosed = true;
  const RunResult run =
      RunCorvane({"process", dir / "short.wav", dir / "long.wav", dir / "third.wav", "--out-dir",
                  dir / "out", "-j", "2", "--json"},
                 limits);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  const std::string said = "standard output was closed (Broken pipe): the JSON summaries";
  const std::size_t first = run.err.find(said);
  EXPECT_NE(first, std::string::npos) << run.err;
  EXPECT_EQ(run.err.find(said, first + 1), std::string::npos) << "said more than once: " << run.err;
  EXPECT_EQ(ReadAudio(dir / "out/short.karaoke.wav").Frames(), 4410);
  EXPECT_EQ(ReadAudio(dir / "out/long.karaoke.wav").Frames(), 20 * 44100);
  EXPECT_EQ(ReadAudio(dir / "out/third.karaoke.wav").Frames(), 4410);
  std::vector<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "out")) {
    written.push_back(entry.path().filename().string());
  }
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"long.karaoke.wav", "short.karaoke.wav",
                                               "third.karaoke.wav"}));
}

// The commands that only print: the lost output is said, in the exit code
// too, instead of a death by SIGPIPE.
TEST(ClosedStandardOutput, PrintingCommandsSaySo) {
  ScratchDir dir;
  WriteAudio(dir / "in.wav", Noise(44100, 4410, 2, 0.3f, 1), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  RunLimits limits;
  limits.standardOutputClosed = true;
  for (const std::vector<std::string>& args : {std::vector<std::string>{"params"},
                                               {"info", dir / "in.wav"},
                                               {"preset", "list", "--json"}}) {
    const RunResult run = RunCorvane(args, limits);
    EXPECT_EQ(run.signal, 0) << args[0];
    EXPECT_EQ(run.exitCode, 1) << args[0] << ": " << run.err;
    EXPECT_NE(run.err.find("corvane: standard output was closed (Broken pipe)"), std::string::npos)
        << run.err;
  }
}

}  // namespace
}  // namespace corvane::clitest
