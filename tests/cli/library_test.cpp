// A library in batches: `--from-list` (a file or standard input) and
// `--skip-existing`, so that a run cut short at any moment can be run again
// and does only what is missing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "cli_harness.h"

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
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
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
    list += inputs.back() + (i % 2 == 0 ? "\n" : "\r\n\n");           // CRLF and empty lines too
    if (i != 3) WriteSong(inputs.back(), 10 + i);
  }
  ASSERT_EQ(::mkfifo(inputs[3].c_str(), 0600), 0);
  WriteText(dir / "list.txt", list);
  const std::vector<std::string> args = {"process", "--from-list", dir / "list.txt", "--out-dir", dir / "out",
                                         "--skip-existing", "--json", "-j", "1"};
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
  EXPECT_EQ(done, (std::set<std::string>{"song 0.karaoke.wav", "song 1.karaoke.wav", "song 2.karaoke.wav"}));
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
    EXPECT_EQ(ReadAudio(dir / ("out/song " + std::to_string(i) + ".karaoke.wav")).Frames(), kRate / 2);
  }
  EXPECT_NE(second.err.find("skipped, the output is already complete"), std::string::npos) << second.err;
  for (const auto& [name, inode] : inodes) EXPECT_EQ(Inode(dir / ("out/" + name)), inode) << name << " was rewritten";
  EXPECT_EQ(Names(dir / "out").size(), inputs.size()) << "no temporary file is left";
}

// An output that exists but is not complete (another length, not audio) is
// not skipped: it is a failure unless --force replaces it.
TEST(Library, IncompleteOutputIsNotSkipped) {
  ScratchDir dir;
  WriteSong(dir / "a.wav", 1);
  WriteSong(dir / "b.wav", 2);
  WriteAudio(dir / "a.karaoke.wav", Noise(kRate, kRate / 4, 2, 0.2f, 3), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  WriteText(dir / "b.karaoke.wav", "cut short");
  const RunResult refused = RunCorvane({"process", dir / "a.wav", dir / "b.wav", "--skip-existing", "--quiet"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("a.karaoke.wav exists but is not a complete output of " + dir / "a.wav" +
                             " (it holds 11025 of 22050 frames): --force replaces it."),
            std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("b.karaoke.wav exists but is not a complete output"), std::string::npos) << refused.err;
  EXPECT_EQ(ReadText(dir / "b.karaoke.wav"), "cut short");

  const RunResult replaced =
      RunCorvane({"process", dir / "a.wav", dir / "b.wav", "--skip-existing", "--force", "--quiet"});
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
  const std::string command = "printf '%s\\n' '" + dir / "a.wav" + "' '" + dir / "missing.wav" + "' '" + dir / "c.wav" +
                              "' | '" CORVANE_CLI_PATH "' process --from-list - --quiet 2>'" + dir / "err.txt" + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << ReadText(dir / "err.txt");
  EXPECT_TRUE(Exists(dir / "a.karaoke.wav"));
  EXPECT_TRUE(Exists(dir / "c.karaoke.wav"));
  EXPECT_NE(ReadText(dir / "err.txt").find("missing.wav"), std::string::npos);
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
