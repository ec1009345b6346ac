// Bad input gets one sentence naming the file and the problem, a non-zero
// exit code, and loses nothing: no input is overwritten, no partial or
// temporary file is left behind, and a batch goes on with its other files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "support/cli_harness.h"

namespace corvane::clitest {
namespace {

// The default 8000 frames at 44100 Hz last about 0.18 s, which the start_past_end case expects to
// be shown as 0:00.2.
void WriteStereo(const std::string& path, int frames = 8000) {
  WriteAudio(path, Noise(44100, frames, 2, 0.3f, 5), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
}

// No stray file: only the names the test made (and the outputs it expects).
void ExpectOnly(const ScratchDir& dir, std::vector<std::string> names) {
  // The expected names are sorted first, so a case may list them in any order. The comparison is
  // exact, so a stray temporary file or a missing one fails it.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(dir.List(), names);
}

struct ErrorCase {
  const char* name;
  std::function<void(const ScratchDir&)> setup;
  std::vector<std::string> args;  // "@" stands for the scratch folder
  int exitCode;
  std::vector<std::string> messages;  // each must appear on standard error
  // These are the names expected in the scratch folder after the run, including any outputs that a
  // batch still produced.
  std::vector<std::string> filesAfter;
};

// Expand turns each '@' in an argument into the scratch folder's path. For example, "@/a.wav" with
// the path /tmp/s becomes "/tmp/s/a.wav".
std::vector<std::string> Expand(const std::vector<std::string>& args, const ScratchDir& dir) {
  std::vector<std::string> out;
  for (std::string a : args) {
    // The search resumes after the inserted path, so an '@' inside the folder's own path is not
    // expanded again.
    for (auto at = a.find('@'); at != std::string::npos; at = a.find('@', at + dir.Path().size())) {
      a.replace(at, 1, dir.Path());
    }
    out.push_back(a);
  }
  return out;
}

const std::vector<ErrorCase>& ErrorCases() {
  // The table is built once and handed to the parameterised suite below through ValuesIn.
  static const std::vector<ErrorCase> cases = {
      {"mono",
       [](const ScratchDir& d) {
         WriteAudio(d / "mono.wav", Noise(44100, 4000, 1, 0.3f, 1),
                    SF_FORMAT_WAV | SF_FORMAT_PCM_16);
       },
       {"process", "@/mono.wav"},
       1,
       {"@/mono.wav has 1 channel: only stereo files can be processed."},
       {"mono.wav"}},
      {"three_channels",
       [](const ScratchDir& d) {
         WriteAudio(d / "three.wav", Noise(44100, 4000, 3, 0.3f, 1),
                    SF_FORMAT_WAV | SF_FORMAT_FLOAT);
       },
       {"process", "@/three.wav"},
       1,
       {"@/three.wav has 3 channels: only stereo files can be processed."},
       {"three.wav"}},
      {"not_audio",
       [](const ScratchDir& d) { WriteText(d / "notes.wav", "these are not samples\n"); },
       {"process", "@/notes.wav"},
       1,
       {"@/notes.wav is not an audio file that can be read"},
       {"notes.wav"}},
      {"truncated_wav",
       [](const ScratchDir& d) {
         // The file keeps only the first half of the bytes of a 20000-frame WAV. The full file is
         // then removed, so cut.wav is the only name left.
         WriteStereo(d / "full.wav", 20000);
         const std::string bytes = ReadText(d / "full.wav");
         WriteText(d / "cut.wav", bytes.substr(0, bytes.size() / 2));
         std::filesystem::remove(d / "full.wav");
       },
       {"process", "@/cut.wav"},
       1,
       {"@/cut.wav is truncated"},
       {"cut.wav"}},
      {"truncated_flac",
       [](const ScratchDir& d) {
         // A FLAC file cut in half should be reported as damaged or truncated.
         WriteAudio(d / "full.flac", Noise(44100, 40000, 2, 0.3f, 9),
                    SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
         const std::string bytes = ReadText(d / "full.flac");
         WriteText(d / "cut.flac", bytes.substr(0, bytes.size() / 2));
         std::filesystem::remove(d / "full.flac");
       },
       {"process", "@/cut.flac"},
       1,
       {"@/cut.flac is damaged or truncated"},
       {"cut.flac"}},
      {"missing_input",
       [](const ScratchDir&) {},
       {"process", "@/absent.wav"},
       1,
       {"@/absent.wav cannot be opened: No such file or directory."},
       {}},
      {"unknown_extension",
       [](const ScratchDir& d) { WriteStereo(d / "in.wav"); },
       {"process", "@/in.wav", "-o", "@/out.xyz"},
       1,
       {"@/out.xyz has an extension no audio format is known for: use one of .wav"},
       {"in.wav"}},
      {"output_is_input",
       [](const ScratchDir& d) { WriteStereo(d / "in.wav"); },
       {"process", "@/in.wav", "-o", "@/in.wav", "--force"},
       1,
       {"@/in.wav is the input itself: an input is never overwritten"},
       {"in.wav"}},
      {"output_is_input_spelt_otherwise",
       [](const ScratchDir& d) {
         WriteStereo(d / "in.wav");
         std::filesystem::create_directory(d / "sub");
       },
       {"process", "@/in.wav", "-o", "@/sub/../in.wav", "--force"},
       1,
       {"is the input itself"},
       {"in.wav", "sub"}},
      {"output_is_another_input",
       [](const ScratchDir& d) {
         WriteStereo(d / "a.wav");
         // Both names are inputs, and the first input's default output is the second input. That
         // output is refused, but the batch still processes a.karaoke.wav into
         // a.karaoke.karaoke.wav, so the run exits with 1 and leaves three files.
         WriteStereo(d / "a.karaoke.wav");
       },
       {"process", "@/a.wav", "@/a.karaoke.wav", "--force"},
       1,
       {"@/a.wav: its output @/a.karaoke.wav is another input of this run: an input is never "
        "overwritten"},
       {"a.karaoke.wav", "a.karaoke.karaoke.wav", "a.wav"}},
      {"two_inputs_one_output",
       [](const ScratchDir& d) {
         std::filesystem::create_directory(d / "x");
         std::filesystem::create_directory(d / "y");
         WriteStereo(d / "x/song.wav");
         // Both inputs are named song.wav, so with --out-dir both would map to
         // out/song.karaoke.wav. The second one is refused, while the out folder is still made.
         WriteStereo(d / "y/song.wav");
       },
       {"process", "@/x/song.wav", "@/y/song.wav", "--out-dir", "@/out"},
       1,
       {"@/y/song.wav: its output @/out/song.karaoke.wav is already the output of @/x/song.wav."},
       {"out", "x", "y"}},
      {"existing_output",
       [](const ScratchDir& d) {
         WriteStereo(d / "in.wav");
         // The existing output holds "keep me", and the before/after comparison in the test proves
         // that it was not overwritten.
         WriteText(d / "in.karaoke.wav", "keep me");
       },
       {"process", "@/in.wav"},
       1,
       {"@/in.karaoke.wav already exists: use --force to replace it."},
       {"in.karaoke.wav", "in.wav"}},
      {"output_is_a_pipe",
       [](const ScratchDir& d) {
         // The FIFO is not a regular file, so the snapshot in the test skips it. The case only
         // requires that it still exists and is refused even with --force.
         WriteStereo(d / "in.wav");
         ::mkfifo((d / "pipe.wav").c_str(), 0600);
       },
       {"process", "@/in.wav", "-o", "@/pipe.wav", "--force"},
       1,
       {"@/pipe.wav is a pipe, not a regular file: only regular files are replaced, even with "
        "--force."},
       {"in.wav", "pipe.wav"}},
      {"start_past_end",
       [](const ScratchDir& d) { WriteStereo(d / "in.wav"); },
       {"process", "@/in.wav", "--start", "5"},
       1,
       {"@/in.wav is only 0:00.2 long: --start 0:05.0 is past its end."},
       {"in.wav"}},
      {"gain_out_of_range",
       [](const ScratchDir& d) { WriteStereo(d / "in.wav"); },
       {"process", "@/in.wav", "--gain-db", "30"},
       2,
       {"--gain-db 30 is out of range: the allowed range is -20 to 20 dB."},
       {"in.wav"}},
      {"node_out_of_range_for_mode",
       [](const ScratchDir& d) { WriteStereo(d / "in.wav"); },
       {"process", "@/in.wav", "--mode", "isolate", "--long-nodes", "-1"},
       2,
       {"--long-nodes -1 is out of range: the allowed range is 0 to 1."},
       {"in.wav"}},
      {"bass_not_a_number",
       [](const ScratchDir& d) { WriteStereo(d / "in.wav"); },
       {"process", "@/in.wav", "--bass-hz", "low"},
       2,
       {"--bass-hz low is not a number: the allowed range is 50 to 800 Hz."},
       {"in.wav"}},
      {"raw_value_out_of_range",
       [](const ScratchDir& d) { WriteStereo(d / "in.wav"); },
       {"process", "@/in.wav", "--set", "Gain=1.5"},
       2,
       {"--set Gain=1.5 is out of range: the raw value of Gain is a number from 0 to 1."},
       {"in.wav"}},
      {"raw_value_unknown_name",
       [](const ScratchDir& d) { WriteStereo(d / "in.wav"); },
       {"process", "@/in.wav", "--set", "Volume=0.5"},
       2,
       {"--set Volume=0.5 names no parameter"},
       {"in.wav"}},
      {"bad_preset",
       [](const ScratchDir& d) {
         WriteStereo(d / "in.wav");
         WriteText(d / "p.json", R"({"Gain": 0.5, "Loudness": 1})");
       },
       {"process", "@/in.wav", "--preset", "@/p.json"},
       2,
       {"@/p.json is not a usable preset: \"Loudness\" is not a parameter name."},
       {"in.wav", "p.json"}},
      {"preset_not_json",
       [](const ScratchDir& d) { WriteText(d / "p.json", "Gain=0.5"); },
       {"preset", "save", "@/q.json", "--preset", "@/p.json"},
       2,
       {"@/p.json is not a usable preset: it is not valid JSON"},
       {"p.json"}},
      {"preset_exists",
       [](const ScratchDir& d) { WriteText(d / "p.json", "{}"); },
       {"preset", "save", "@/p.json"},
       1,
       {"@/p.json already exists: use --force to replace it."},
       {"p.json"}},
      {"preset_number_beyond_a_double",
       [](const ScratchDir& d) { WriteText(d / "p.json", R"({"Gain": 1e400})"); },
       {"preset", "save", "@/q.json", "--preset", "@/p.json"},
       2,
       {"@/p.json is not a usable preset: it holds a number no double can hold"},
       {"p.json"}},
      {"preset_is_a_device",
       [](const ScratchDir&) {},
       {"preset", "save", "@/q.json", "--preset", "/dev/zero"},
       2,
       {"/dev/zero is not a usable preset: it is not a regular file"},
       {}},
      {"preset_is_a_pipe",
       [](const ScratchDir& d) { ::mkfifo((d / "p.json").c_str(), 0600); },
       {"process", "@/in.wav", "--preset", "@/p.json"},
       2,
       {"@/p.json is not a usable preset: it is not a regular file"},
       {"p.json"}},
      {"preset_is_a_directory",
       [](const ScratchDir& d) { std::filesystem::create_directory(d / "p.json"); },
       {"preset", "save", "@/q.json", "--preset", "@/p.json"},
       2,
       {"@/p.json is a directory, not a preset."},
       {"p.json"}},
      // No format has a useful empty file (an empty Opus file is malformed):
      // an input or an excerpt without a frame is refused in every format.
      {"empty_input_to_flac",
       [](const ScratchDir& d) {
         // A WAV with 0 frames is refused whatever the output format is: FLAC here, MP3 and WAV in
         // the next two cases.
         WriteAudio(d / "in.wav", Noise(44100, 0, 2, 0.3f, 1), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
       },
       {"process", "@/in.wav", "-o", "@/out.flac"},
       1,
       {"@/in.wav holds no audio (0 frames): there is nothing to process."},
       {"in.wav"}},
      {"empty_input_to_mp3",
       [](const ScratchDir& d) {
         WriteAudio(d / "in.wav", Noise(44100, 0, 2, 0.3f, 1), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
       },
       {"process", "@/in.wav", "-o", "@/out.mp3"},
       1,
       {"@/in.wav holds no audio (0 frames): there is nothing to process."},
       {"in.wav"}},
      {"empty_input_to_wav",
       [](const ScratchDir& d) {
         WriteAudio(d / "in.wav", Noise(44100, 0, 2, 0.3f, 1), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
       },
       {"process", "@/in.wav"},
       1,
       {"@/in.wav holds no audio (0 frames): there is nothing to process."},
       {"in.wav"}},
      {"duration_shorter_than_a_frame",
       [](const ScratchDir& d) { WriteStereo(d / "in.wav"); },
       {"process", "@/in.wav", "-o", "@/out.flac", "--duration", "1e-12"},
       1,
       {"--duration 1e-12 is shorter than one frame at 44100 Hz: there is nothing to process in "
        "@/in.wav."},
       {"in.wav"}},
      {"duration_zero",
       [](const ScratchDir& d) { WriteStereo(d / "in.wav"); },
       {"process", "@/in.wav", "-o", "@/out.flac", "--duration", "0"},
       2,
       {"--duration 0 is empty"},
       {"in.wav"}},
      // A name given empty names nothing: it is refused, never taken as not
      // given or as the current folder.
      {"preset_save_empty_name",
       [](const ScratchDir&) {},
       {"preset", "save", ""},
       2,
       {"preset save was given an empty name: name the preset file to write."},
       {}},
      {"empty_output",
       [](const ScratchDir& d) { WriteStereo(d / "in.wav"); },
       {"process", "@/in.wav", "-o", ""},
       2,
       {"-o was given an empty name: name the output file."},
       {"in.wav"}},
      {"empty_out_dir",
       [](const ScratchDir& d) { WriteStereo(d / "in.wav"); },
       {"process", "@/in.wav", "--out-dir", ""},
       2,
       {"--out-dir was given an empty name: name a folder."},
       {"in.wav"}},
      {"empty_map",
       [](const ScratchDir& d) { WriteStereo(d / "in.wav"); },
       {"process", "@/in.wav", "-o", "@/out.wav", "--map", ""},
       2,
       {"--map was given an empty name: name the picture's file."},
       {"in.wav"}},
      {"empty_list",
       [](const ScratchDir& d) { WriteStereo(d / "in.wav"); },
       {"process", "@/in.wav", "--from-list", ""},
       2,
       {"--from-list was given an empty name"},
       {"in.wav"}},
      {"empty_picture",
       [](const ScratchDir&) {},
       {"editor", "--png", ""},
       2,
       {"--png was given an empty name: name the picture's file."},
       {}},
      {"empty_demo_folder",
       [](const ScratchDir&) {},
       {"demo", ""},
       2,
       {"demo was given an empty name"},
       {}},
      // Times beyond any recording are refused as such, not shown as
      // "256204778801521:33:00.7" in a message about the file.
      {"start_beyond_any_recording",
       [](const ScratchDir& d) { WriteStereo(d / "in.wav"); },
       {"process", "@/in.wav", "--start", "1e300"},
       2,
       {"--start 1e300 is beyond the length of any recording: times go up to 1000:00:00.0 (1000 "
        "hours)."},
       {"in.wav"}},
      {"duration_beyond_any_recording",
       [](const ScratchDir& d) { WriteStereo(d / "in.wav"); },
       {"process", "@/in.wav", "--duration", "4000000"},
       2,
       {"--duration 4000000 is beyond the length of any recording"},
       {"in.wav"}},
      {"one_output_for_two_inputs",
       [](const ScratchDir& d) {
         WriteStereo(d / "a.wav");
         WriteStereo(d / "b.wav");
       },
       {"process", "@/a.wav", "@/b.wav", "-o", "@/out.wav"},
       2,
       {"-o names a single output file"},
       {"a.wav", "b.wav"}},
  };
  return cases;
}

// Google Test prints a failing parameter through PrintTo, which here shows the case's name instead
// of its raw bytes.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class BadInput : public testing::TestWithParam<ErrorCase> {};

TEST_P(BadInput, OneSentenceNonZeroExitNothingLost) {
  const ErrorCase& c = GetParam();
  ScratchDir dir;
  // Setup runs inside a fresh scratch folder for each case.
  c.setup(dir);
  // Every file the test made must come out unchanged.
  std::map<std::string, std::string> before;
  // Every regular file, in subfolders too, is read in full before the run, so any change to its
  // bytes is caught afterwards.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path())) {
    if (entry.is_regular_file()) before[entry.path().string()] = ReadText(entry.path().string());
  }
  // Every case ends at once; one that hangs or grows without end is cut off.
  RunLimits limits;
  // The 30 s limit ends a run that blocks or never finishes, and timedOut reports it.
  limits.seconds = 30.0;
  const RunResult run = RunCorvane(Expand(c.args, dir), limits);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  for (const std::string& message : Expand(c.messages, dir)) {
    EXPECT_NE(run.err.find(message), std::string::npos)
        << "expected: " << message << "\ngot: " << run.err;
  }
  // A blank line on standard error would mean more than one paragraph, and each error must be a
  // single sentence.
  EXPECT_EQ(run.err.find("\n\n"), std::string::npos);
  for (const auto& [path, bytes] : before) EXPECT_EQ(ReadText(path), bytes) << path << " changed";
  ExpectOnly(dir, c.filesAfter);
}

// Test names come from each case's name, which uses only letters and underscores as Google Test
// requires.
INSTANTIATE_TEST_SUITE_P(Errors, BadInput, testing::ValuesIn(ErrorCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Batch, OtherFilesAreProcessedWhenSomeFail) {
  ScratchDir dir;
  WriteStereo(dir / "good.wav");
  WriteAudio(dir / "mono.wav", Noise(44100, 4000, 1, 0.3f, 1), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  WriteStereo(dir / "also good.wav");
  // The batch has two bad inputs among four and runs with -j 2. The two good files must still be
  // written, and the run as a whole exits with 1.
  const RunResult run =
      RunCorvane({"process", dir / "good.wav", dir / "mono.wav", dir / "missing.wav",
                  dir / "also good.wav", "--out-dir", dir / "out", "-j", "2"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("mono.wav has 1 channel"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("missing.wav cannot be opened"), std::string::npos) << run.err;
  // The output keeps all 8000 input frames, and the name with a space in it is handled too.
  EXPECT_EQ(ReadAudio(dir / "out/good.karaoke.wav").Frames(), 8000);
  EXPECT_EQ(ReadAudio(dir / "out/also good.karaoke.wav").Frames(), 8000);
  // The out folder holds exactly the two outputs, with nothing written for the failed inputs and
  // no temporary files left.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "out"), {}), 2);
}

TEST(Batch, ForceReplacesAnExistingOutput) {
  ScratchDir dir;
  WriteStereo(dir / "in.wav");
  // An existing output holding "old" is replaced by a real audio file because --force is given.
  WriteText(dir / "in.karaoke.wav", "old");
  const RunResult run = RunCorvane({"process", dir / "in.wav", "--force", "--quiet"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadAudio(dir / "in.karaoke.wav").Frames(), 8000);
  ExpectOnly(dir, {"in.karaoke.wav", "in.wav"});
}

// A write that fails part-way (the disk fills up) leaves nothing behind.
TEST(NoPartialFile, DiskFullLeavesNoOutput) {
  ScratchDir dir;
  // One second of float stereo is 44100 × 2 × 4 = 352800 bytes, far above the 100000-byte limit,
  // so the write fails part-way.
  WriteAudio(dir / "in.wav", Noise(44100, 44100, 2, 0.3f, 2), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  RunLimits limits;
  limits.fileSizeBytes = 100000;  // the input is 350 kB; so would the output be
  const RunResult run = RunCorvane({"process", dir / "in.wav", "-o", dir / "out.wav"}, limits);
  EXPECT_EQ(run.exitCode, 1);
  // The message names the output and says it could not be written, and the check after it proves
  // nothing is left behind.
  EXPECT_NE(run.err.find(dir / "out.wav" + " could not be"), std::string::npos) << run.err;
  ExpectOnly(dir, {"in.wav"});
}

// `preset save karaoke` would write ./karaoke, which `--preset karaoke`
// never loads (the built-in name wins): refused, with the way out.
TEST(PresetSave, ABuiltInNameIsNoFileName) {
  ScratchDir dir;
  // The third argument runs the program in the scratch folder, so the relative name ./karaoke in
  // the second run lands there.
  const RunResult run = RunCorvane({"preset", "save", "karaoke", "--width", "0.3"}, {}, dir.Path());
  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_NE(
      run.err.find(
          "preset save karaoke: karaoke is the name of a built-in preset, which --preset karaoke "
          "always loads instead of a file of that name: name the file ./karaoke or karaoke.json."),
      std::string::npos)
      << run.err;
  // The refused save writes nothing at all.
  ExpectOnly(dir, {});
  const RunResult written =
      RunCorvane({"preset", "save", "./karaoke", "--width", "0.3"}, {}, dir.Path());
  EXPECT_EQ(written.exitCode, 0) << written.err;
  ExpectOnly(dir, {"karaoke"});
}

// A picture onto a full disk: the system's reason in the sentence, as for
// audio outputs, and nothing printed by the PNG library itself.
TEST(NoPartialFile, APictureOnAFullDiskSaysWhy) {
  ScratchDir dir;
  WriteAudio(dir / "in.wav", Noise(44100, 22050, 2, 0.3f, 2), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  RunLimits limits;
  // The 0.05 s MP3 stays under 4000 bytes and is written, while each picture crosses the limit.
  limits.fileSizeBytes = 4000;  // the pictures are larger; the audio output is not made
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"editor", "--png", dir / "editor.png"}, dir / "editor.png"},
      {{"process", dir / "in.wav", "-o", dir / "out.mp3", "--duration", "0.05", "--map",
        dir / "map.png"},
       dir / "map.png"},
  };
  for (const auto& [args, picture] : cases) {
    const RunResult run = RunCorvane(args, limits);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find(picture + " could not be written: File too large"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("libpng"), std::string::npos) << run.err;
    // The picture is removed after the failed write, not left half-written.
    EXPECT_FALSE(Exists(picture));
  }
  ExpectOnly(dir, {"in.wav", "out.mp3"});
}

// Ctrl-C while a file is being written: the run stops with 130 and removes
// the temporary file. The input comes through a pipe, so the test decides
// when the program is in the middle of the file.
TEST(NoPartialFile, InterruptLeavesNoOutput) {
  ScratchDir dir;
  const std::string fifo = dir / "in.wav";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The output and error capture files sit beside the scratch folder, not inside it, so they never
  // show up in its listing.
  const std::string outFile = dir.Path() + ".out";
  const std::string errFile = dir.Path() + ".err";
  const pid_t pid = StartCorvane({"process", fifo, "-o", dir / "out.wav"}, outFile, errFile);

  // A 16-bit stereo header for 10 s of audio, then only the first 0.5 s.
  std::signal(SIGPIPE, SIG_IGN);
  // Opening the FIFO for writing blocks until the program opens it for reading.
  const int fd = ::open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  // The header announces 441000 frames, which is 10 s. Then 22050 frames of 4 bytes each (two
  // 16-bit channels) follow, which is 0.5 s, so the program waits for the rest in the middle of
  // the file.
  std::string data = Pcm16StereoWavHeader(441000) + std::string(22050 * 4, '\x01');
  ASSERT_EQ(::write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));

  // Wait for the temporary output to appear, then interrupt.
  bool sawTemporary = false;
  // The loop waits up to 2000 × 5 ms = 10 s for a name beginning with ".out.wav.", which is the
  // temporary file for out.wav.
  for (int i = 0; i < 2000 && !sawTemporary; ++i) {
    for (const std::string& name : dir.List()) sawTemporary |= name.rfind(".out.wav.", 0) == 0;
    if (!sawTemporary) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(sawTemporary);
  ::kill(pid, SIGINT);
  ::close(fd);
  const RunResult run = FinishCorvane(pid, outFile, errFile);
  // 130 is 128 plus the number of SIGINT, 2.
  EXPECT_EQ(run.exitCode, 130) << run.err;
  EXPECT_NE(run.err.find("interrupted; no output was written."), std::string::npos) << run.err;
  ExpectOnly(dir, {"in.wav"});
}

// Memory does not grow with the length of the file: it is streamed.
TEST(Streaming, MemoryDoesNotGrowWithTheFileLength) {
  ScratchDir dir;
  // The two files differ only in length, 1 s against 40 s.
  WriteAudio(dir / "short.wav", Noise(44100, 44100, 2, 0.3f, 1), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  WriteAudio(dir / "long.wav", Noise(44100, 40 * 44100, 2, 0.3f, 1),
             SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  const RunResult shortRun = RunCorvane({"process", dir / "short.wav", "--quiet"});
  const RunResult longRun = RunCorvane({"process", dir / "long.wav", "--quiet"});
  ASSERT_EQ(shortRun.exitCode, 0) << shortRun.err;
  ASSERT_EQ(longRun.exitCode, 0) << longRun.err;
  // Holding the long file in memory would take 14 MB for the input alone.
  EXPECT_LT(longRun.maxRssKb - shortRun.maxRssKb, 4 * 1024)
      << shortRun.maxRssKb << " kB for 1 s, " << longRun.maxRssKb << " kB for 40 s";
}

}  // namespace
}  // namespace corvane::clitest
