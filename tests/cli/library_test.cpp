// A library in batches: `--from-list` (a file or standard input) and
// `--skip-existing`, so that a run cut short at any moment can be run again
// and does only what is missing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "support/cli_harness.h"

namespace corvane::clitest {
namespace {

constexpr int kRate = 44100;

void WriteSong(const std::string& path, unsigned seed) {
  WriteAudio(path, Noise(kRate, kRate / 2, 2, 0.2f, seed), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
}

// The JSON summary lines of a run, by input.
std::map<std::string, nlohmann::json> Summaries(const std::string& out) {
  std::map<std::string, nlohmann::json> byInput;
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find('\n', start);
    const nlohmann::json line = nlohmann::json::parse(out.substr(start, end - start));
    byInput[line["input"].get<std::string>()] = line;
    start = end + 1;
  }
  return byInput;
}

// The names in a folder (hidden ones included).
std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

ino_t Inode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The first run stops at the fourth input, a pipe nobody writes to, and is
// interrupted there: three outputs are complete, the rest are missing and
// no partial file is left. The second run, with the pipe now a file, skips
// the three (leaving the very same files) and processes exactly the rest.
TEST(Library, RunAgainAfterAnInterruptionDoesOnlyWhatIsMissing) {
  ScratchDir dir;
  std::vector<std::string> inputs;
  std::string list;
  for (int i = 0; i < 6; ++i) {
    inputs.push_back(dir / ("song " + std::to_string(i) + ".wav"));  // a space in each name
    list += inputs.back() + (i % 2 == 0 ? "\n" : "\r\n\n");          // CRLF and empty lines too
    if (i != 3) WriteSong(inputs.back(), 10 + i);
  }
  ASSERT_EQ(::mkfifo(inputs[3].c_str(), 0600), 0);
  WriteText(dir / "list.txt", list);
  const std::vector<std::string> args = {"process",   "--from-list", dir / "list.txt",
                                         "--out-dir", dir / "out",   "--skip-existing",
                                         "--json",    "-j",          "1"};
  const pid_t pid = StartCorvane(args, dir / "run1.out", dir / "run1.err");
  const std::string third = dir / "out/song 2.karaoke.wav";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!Exists(third) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // now waiting at the pipe
  ::kill(pid, SIGINT);
  const RunResult first = FinishCorvane(pid, dir / "run1.out", dir / "run1.err", 30.0);
  EXPECT_EQ(first.exitCode, 130) << first.err;

  const std::set<std::string> done = Names(dir / "out");
  EXPECT_EQ(done, (std::set<std::string>{"song 0.karaoke.wav", "song 1.karaoke.wav",
                                         "song 2.karaoke.wav"}));
  std::map<std::string, ino_t> inodes;
  for (const std::string& name : done) inodes[name] = Inode(dir / ("out/" + name));

  ASSERT_EQ(::unlink(inputs[3].c_str()), 0);
  WriteSong(inputs[3], 13);
  const RunResult second = RunCorvane(args);
  ASSERT_EQ(second.exitCode, 0) << second.err;
  const auto summaries = Summaries(second.out);
  ASSERT_EQ(summaries.size(), inputs.size()) << second.out;
  for (int i = 0; i < 6; ++i) {
    const nlohmann::json& s = summaries.at(inputs[i]);
    EXPECT_TRUE(s["ok"].get<bool>()) << s.dump();
    EXPECT_EQ(s.value("skipped", false), i < 3) << s.dump();
    EXPECT_EQ(ReadAudio(dir / ("out/song " + std::to_string(i) + ".karaoke.wav")).Frames(),
              kRate / 2);
  }
  EXPECT_NE(second.err.find("skipped, the output is already complete"), std::string::npos)
      << second.err;
  for (const auto& [name, inode] : inodes)
    EXPECT_EQ(Inode(dir / ("out/" + name)), inode) << name << " was rewritten";
  EXPECT_EQ(Names(dir / "out").size(), inputs.size()) << "no temporary file is left";
}

// An output that exists but is not complete (another length, not audio) is
// not skipped: it is a failure unless --force replaces it.
TEST(Library, IncompleteOutputIsNotSkipped) {
  ScratchDir dir;
  WriteSong(dir / "a.wav", 1);
  WriteSong(dir / "b.wav", 2);
  WriteAudio(dir / "a.karaoke.wav", Noise(kRate, kRate / 4, 2, 0.2f, 3),
             SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  WriteText(dir / "b.karaoke.wav", "cut short");
  const RunResult refused =
      RunCorvane({"process", dir / "a.wav", dir / "b.wav", "--skip-existing", "--quiet"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(
      refused.err.find("a.karaoke.wav exists but is not a complete output of " + dir / "a.wav" +
                       " (it holds 11025 of 22050 frames): --force replaces it."),
      std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("b.karaoke.wav exists but is not a complete output"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(ReadText(dir / "b.karaoke.wav"), "cut short");

  const RunResult replaced = RunCorvane(
      {"process", dir / "a.wav", dir / "b.wav", "--skip-existing", "--force", "--quiet"});
  EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
  EXPECT_EQ(ReadAudio(dir / "a.karaoke.wav").Frames(), kRate / 2);
  EXPECT_EQ(ReadAudio(dir / "b.karaoke.wav").Frames(), kRate / 2);
}

// The list on standard input; one file failing makes the exit code 1 while
// the others are done.
TEST(Library, ListOnStandardInputAndAFailingFile) {
  ScratchDir dir;
  WriteSong(dir / "a.wav", 1);
  WriteSong(dir / "c.wav", 3);
  const std::string command =
      "printf '%s\\n' '" + dir / "a.wav" + "' '" + dir / "missing.wav" + "' '" + dir / "c.wav" +
      "' | '" CORVANE_CLI_PATH "' process --from-list - --quiet 2>'" + dir / "err.txt" + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << ReadText(dir / "err.txt");
  EXPECT_TRUE(Exists(dir / "a.karaoke.wav"));
  EXPECT_TRUE(Exists(dir / "c.karaoke.wav"));
  EXPECT_NE(ReadText(dir / "err.txt").find("missing.wav"), std::string::npos);
}

// File names are bytes: a name in Latin-1 ("caf\xe9.wav") is no UTF-8,
// which JSON text must be. Each summary is written all the same, the name
// readable (U+FFFD for each stray byte) and exact (its bytes in hex), for a
// file done and a file failed, and the batch goes on after them.
TEST(Library, NamesThatAreNotUtf8ReachTheJsonIntact) {
  ScratchDir dir;
  const std::string latin = dir / "caf\xe9.wav";
  const std::string missing = dir / "na\xefve \xff.wav";
  WriteSong(latin, 1);
  WriteSong(dir / "last.wav", 2);
  WriteText(dir / "list.txt", latin + "\n" + missing + "\n" + dir / "last.wav" + "\n");
  // The preset file's name reaches each summary too.
  const std::string preset = dir / "r\xe9glage.json";
  ASSERT_EQ(RunCorvane({"preset", "save", preset}).exitCode, 0);
  const RunResult run = RunCorvane({"process", "--from-list", dir / "list.txt", "--out-dir",
                                    dir / "out", "--preset", preset, "--json", "-j", "1"});
  EXPECT_EQ(run.exitCode, 1) << run.err;  // the missing file
  EXPECT_EQ(ReadAudio(dir / "out/caf\xe9.karaoke.wav").Frames(), kRate / 2);
  EXPECT_EQ(ReadAudio(dir / "out/last.karaoke.wav").Frames(), kRate / 2);

  const auto hexOf = [](const std::string& bytes) {
    std::string hex;
    char two[3];
    for (const char c : bytes) {
      std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(c));
      hex += two;
    }
    return hex;
  };
  std::vector<nlohmann::json> lines;
  std::size_t start = 0;
  while (start < run.out.size()) {
    const std::size_t end = run.out.find('\n', start);
    lines.push_back(
        nlohmann::json::parse(run.out.substr(start, end - start)));  // throws on invalid text
    start = end + 1;
  }
  ASSERT_EQ(lines.size(), 3u) << run.out;
  EXPECT_TRUE(lines[0]["ok"].get<bool>());
  EXPECT_EQ(lines[0]["input"], dir / "caf\xef\xbf\xbd.wav");
  EXPECT_EQ(lines[0]["input_hex"], hexOf(latin));
  EXPECT_EQ(lines[0]["output_hex"], hexOf(dir / "out/caf\xe9.karaoke.wav"));
  EXPECT_EQ(lines[0]["preset"], dir / "r\xef\xbf\xbdglage.json");
  EXPECT_EQ(lines[0]["preset_hex"], hexOf(preset));
  EXPECT_FALSE(lines[1]["ok"].get<bool>());
  EXPECT_EQ(lines[1]["input_hex"], hexOf(missing));
  EXPECT_NE(lines[1]["error"].get<std::string>().find("cannot be opened"), std::string::npos);
  EXPECT_TRUE(lines[2]["ok"].get<bool>());
  EXPECT_EQ(lines[2]["input"], dir / "last.wav");
  EXPECT_FALSE(lines[2].contains("input_hex"));  // only where a name needs it
}

// Planning looks at each path once, whatever the length of the list: the
// refusals that compare outputs with inputs are found by a hash of the
// files, not by comparing every pair (4000 files took minutes that way).
// The time is measured in bench/cli_process_bench.cpp; here a limit far
// beyond it only cuts a run that has gone quadratic.
TEST(Library, ALongListIsPlannedWithoutComparingEveryPair) {
  ScratchDir dir;
  WriteSong(dir / "a.wav", 1);
  WriteSong(dir / "b.wav", 2);
  std::string list;
  for (int i = 0; i < 4000; ++i)
    list += dir / ("missing/song " + std::to_string(i) + ".wav") + "\n";
  // Among them: an input whose output is another input, spelt differently.
  list += dir / "a.wav" + "\n" + dir / "./x/../a.karaoke.wav" + "\n" + dir / "b.wav" + "\n";
  WriteSong(dir / "a.karaoke.wav", 3);
  WriteText(dir / "list.txt", list);
  RunLimits limits;
  limits.seconds = 120.0;
  const RunResult run = RunCorvane({"process", "--from-list", dir / "list.txt", "--quiet"}, limits);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find(dir / "a.wav: its output " + dir / "a.karaoke.wav" +
                         " is another input of this run"),
            std::string::npos);
  EXPECT_EQ(ReadAudio(dir / "b.karaoke.wav").Frames(), kRate / 2);
}

// A pipe (or any other file that is not a regular one) where an output
// would go is refused at once, without opening it (a pipe nobody writes to
// would block the completeness check for ever), in the same words with and
// without --force, which never replaces it; the batch goes on.
TEST(Library, APipeWhereAnOutputWouldGoIsRefusedWithoutWaiting) {
  ScratchDir dir;
  WriteSong(dir / "a.wav", 1);
  WriteSong(dir / "b.wav", 2);
  ASSERT_EQ(::mkfifo((dir / "a.karaoke.wav").c_str(), 0600), 0);
  const std::string refusal =
      dir / "a.karaoke.wav" +
      " is a pipe, not a regular file: only regular files are replaced, even with --force.";
  RunLimits limits;
  limits.seconds = 60.0;
  for (const bool force : {false, true}) {
    std::vector<std::string> args = {"process", dir / "a.wav", dir / "b.wav", "--skip-existing",
                                     "--quiet"};
    if (force) args.push_back("--force");
    const RunResult run = RunCorvane(args, limits);
    ASSERT_FALSE(run.timedOut) << "force " << force;
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find(refusal), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("--force replaces it"), std::string::npos) << run.err;
    EXPECT_EQ(ReadAudio(dir / "b.karaoke.wav").Frames(), kRate / 2);
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "a.karaoke.wav"));
  }
}

// An output cut short is not complete, in every format corvane writes,
// also where the header keeps declaring the whole length (FLAC, MP3) or the
// length cannot be read at all (Ogg): "complete" means that the last frame
// can be read. Each reason reads as words, never "-1 of N frames" or a
// sentence inside a sentence.
struct CutCase {
  const char* extension;
  std::int64_t keptBytes;  // of the output; negative: all but that many
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.extension << "_" << c.keptBytes; }

class CutOutput : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutOutput, IsNotCompleteAndIsNeverSkipped) {
  const CutCase& c = GetParam();
  ScratchDir dir;
  // 48 kHz, which every format corvane writes takes (Opus among them).
  WriteAudio(dir / "in.wav", Noise(48000, 2 * 48000, 2, 0.2f, 9), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  const std::string out = dir / (std::string("out.") + c.extension);
  ASSERT_EQ(RunCorvane({"process", dir / "in.wav", "-o", out, "--quiet"}).exitCode, 0);
  const RunResult again = RunCorvane({"process", dir / "in.wav", "-o", out, "--skip-existing"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  ASSERT_NE(again.err.find("skipped, the output is already complete"), std::string::npos)
      << again.err;

  const std::string whole = ReadText(out);
  const std::size_t kept = c.keptBytes >= 0 ? static_cast<std::size_t>(c.keptBytes)
                                            : whole.size() - static_cast<std::size_t>(-c.keptBytes);
  ASSERT_LT(kept, whole.size());
  WriteText(out, whole.substr(0, kept));
  const RunResult cut =
      RunCorvane({"process", dir / "in.wav", "-o", out, "--skip-existing", "--json"});
  EXPECT_EQ(cut.exitCode, 1) << cut.err;
  EXPECT_EQ(cut.err.find("skipped"), std::string::npos) << cut.err;
  EXPECT_NE(cut.err.find(out + " exists but is not a complete output of " + dir / "in.wav" + " ("),
            std::string::npos)
      << cut.err;
  EXPECT_NE(cut.err.find("): --force replaces it."), std::string::npos) << cut.err;
  for (const std::string& garbled : {std::string("-1 of"), std::string(".)"), "(" + out}) {
    EXPECT_EQ(cut.err.find(garbled), std::string::npos) << garbled << " in " << cut.err;
  }
  EXPECT_EQ(ReadText(out).size(), kept);  // left as it was
  const RunResult replaced =
      RunCorvane({"process", dir / "in.wav", "-o", out, "--skip-existing", "--force", "-q"});
  EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
  EXPECT_EQ(ReadAudio(out).Frames(), 2 * 48000);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, CutOutput,
    ::testing::Values(CutCase{"flac", 9000}, CutCase{"flac", -1000}, CutCase{"mp3", 9000},
                      CutCase{"mp3", -1000}, CutCase{"ogg", 9000}, CutCase{"ogg", -1000},
                      CutCase{"opus", 9000}, CutCase{"opus", -1000}, CutCase{"wav", 9000},
                      CutCase{"aiff", 9000}, CutCase{"w64", 9000}, CutCase{"au", 9000},
                      CutCase{"caf", 9000}),
    [](const auto& info) {
      return std::string(info.param.extension) +
             (info.param.keptBytes >= 0
                  ? "_first_" + std::to_string(info.param.keptBytes) + "_bytes"
                  : "_all_but_the_last_" + std::to_string(-info.param.keptBytes) + "_bytes");
    });

// `info` on a regular file whose length cannot be read says what is wrong
// with it; processing it says how much could be read.
TEST(Library, ADamagedFileIsCalledSo) {
  ScratchDir dir;
  WriteAudio(dir / "whole.ogg", Noise(kRate, 2 * kRate, 2, 0.2f, 4),
             SF_FORMAT_OGG | SF_FORMAT_VORBIS);
  const std::string whole = ReadText(dir / "whole.ogg");
  WriteText(dir / "cut.ogg", whole.substr(0, whole.size() / 2));
  const RunResult info = RunCorvane({"info", dir / "cut.ogg"});
  EXPECT_EQ(info.exitCode, 0) << info.err;
  EXPECT_NE(info.out.find("length:  unknown: the file is damaged or incomplete"), std::string::npos)
      << info.out;
  EXPECT_EQ(info.out.find("not seekable"), std::string::npos) << info.out;
  const RunResult run = RunCorvane({"process", dir / "cut.ogg", "-o", dir / "out.wav", "--quiet"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("warning: " + dir / "cut.ogg" +
                         " is damaged or incomplete (its length cannot be read)"),
            std::string::npos)
      << run.err;
}

TEST(Library, ListRefusals) {
  ScratchDir dir;
  WriteText(dir / "empty.txt", "\n\n");
  WriteText(dir / "binary.txt", std::string("a.wav\0b.wav\n", 12));
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const std::vector<Case> cases = {
      {{"process"}, "process needs input files"},
      {{"process", "--from-list", dir / "empty.txt"}, "lists no files"},
      {{"process", "--from-list", dir / "absent.txt"}, "cannot be read"},
      {{"process", "--from-list", dir / "binary.txt"}, "NUL byte"},
  };
  for (const Case& c : cases) {
    const RunResult run = RunCorvane(c.args);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace corvane::clitest
