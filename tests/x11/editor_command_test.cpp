// `corvane editor` as a window for shaping presets, tried as a person would:
// the program opens its window, a knob is turned with the pointer, the window
// is closed (by the window manager's close, or destroyed as `xdotool
// windowclose` does), and what the program leaves behind is used by
// `corvane process`.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/cli_harness.h"
#include "params/parameters.h"
#include "support/private_x_server_test.h"
#include "support/x11_harness.h"

#include <sndfile.h>

using namespace corvane::x11test;
using namespace corvane::clitest;

namespace {

// A running `corvane editor` and its window.
class EditorProgram {
 public:
  EditorProgram(XClient& shell, const std::vector<std::string>& args, const RunLimits& limits = {})
      : shell_(shell) {
    char outName[] = "/tmp/corvane-editor-out-XXXXXX";
    char errName[] = "/tmp/corvane-editor-err-XXXXXX";
    ::close(::mkstemp(outName));
    ::close(::mkstemp(errName));
    outFile_ = outName;
    errFile_ = errName;
    std::vector<std::string> all{"editor"};
    all.insert(all.end(), args.begin(), args.end());
    pid_ = StartCorvane(all, outFile_, errFile_, limits);
  }
  ~EditorProgram() {
    if (pid_ > 0) Finish();
  }

  // Waits for the window and the editor in it, showing `values`.
  ::testing::AssertionResult Shows(const Values& values) {
    if (!WaitUntil([&] { return (top_ = shell_.FindTopLevel("Corvane")) != 0; })) {
      return ::testing::AssertionFailure() << "no window titled Corvane";
    }
    if (!WaitUntil([&] {
          return (editor_ = shell_.FirstChild(top_)) != 0 && shell_.GeometryOf(editor_).viewable;
        })) {
      return ::testing::AssertionFailure() << "no editor shown in the window";
    }
    const Pixels expected = HeadlessPicture(values);
    Pixels shown;
    if (!WaitUntil([&] {
          shown = shell_.Grab(editor_, kEditorWidth, kEditorHeight);
          return DifferencesOutsideShimmer(shown, expected) == 0;
        })) {
      return ::testing::AssertionFailure() << "the window does not show the values; it shows "
                                           << SavePicture(shown, "program_window.png");
    }
    return ::testing::AssertionSuccess();
  }

  XWindow Top() const { return top_; }
  XWindow Editor() const { return editor_; }
  RunResult Finish() {
    const RunResult r = FinishCorvane(pid_, outFile_, errFile_, 20.0);
    pid_ = -1;
    return r;
  }

 private:
  XClient& shell_;
  std::string outFile_;
  std::string errFile_;
  pid_t pid_ = -1;
  XWindow top_ = 0;
  XWindow editor_ = 0;
};

Values Defaults() {
  Values v{};
  for (const corvane::TParameterInfo& p : corvane::kParameters)
    v[static_cast<std::size_t>(p.index)] = p.defaultValue;
  return v;
}

nlohmann::json ReadJson(const std::string& path) { return nlohmann::json::parse(ReadText(path)); }

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

class EditorWindowCommand : public PrivateXServerTest {
 protected:
  void Click(XWindow editor, const char* control) {
    const corvane::platform::TPoint p = ControlCentre(control);
    shell->MoveTo(editor, p.x, p.y);
    shell->Button(1, true);
    shell->Button(1, false);
  }
  ScratchDir dir;
};

}  // namespace

TEST_F(EditorWindowCommand, APresetShapedInTheWindowIsWrittenBackAndProcessUsesIt) {
  const std::string preset = dir / "p.json";
  ASSERT_EQ(RunCorvane({"preset", "save", preset}).exitCode, 0);
  EditorProgram program(*shell, {"--preset", preset});
  ASSERT_TRUE(program.Shows(Defaults()));
  const XClient::SizeLimits limits = shell->SizeLimitsOf(program.Top());
  EXPECT_EQ(limits.minWidth, kEditorWidth);
  EXPECT_EQ(limits.maxWidth, kEditorWidth);
  EXPECT_EQ(limits.minHeight, kEditorHeight);
  EXPECT_EQ(limits.maxHeight, kEditorHeight);
  EXPECT_TRUE(shell->TakesDeleteWindow(program.Top()));

  // The gain knob, turned from the top towards its right.
  const corvane::platform::TPoint gain = ControlCentre("rkGain");
  shell->MoveTo(program.Editor(), gain.x, gain.y - 20);
  shell->Button(1, true);
  shell->MoveTo(program.Editor(), gain.x + 20, gain.y - 20);
  shell->MoveTo(program.Editor(), gain.x + 30, gain.y - 5);
  shell->Button(1, false);
  // The editor handles its input in order: once a press on the lifter's
  // button shows (its lamp turns at once), the knob's release before it has
  // reached the effect. The window is closed while that button is held, so
  // its release, which would switch the lifter, never comes.
  const Pixels turned = shell->Grab(program.Editor(), kEditorWidth, kEditorHeight);
  const corvane::platform::TPoint engage = ControlCentre("rbEnableLifter");
  shell->MoveTo(program.Editor(), engage.x, engage.y);
  shell->Button(1, true);
  ASSERT_TRUE(WaitUntil([&] {
    return DifferencesIn(shell->Grab(program.Editor(), kEditorWidth, kEditorHeight), turned,
                         ControlBounds("rbEnableLifter")) > 0;
  }));
  shell->CloseAsWindowManager(program.Top());
  const RunResult r = program.Finish();
  shell->Button(1, false);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("wrote the new values to " + preset), std::string::npos) << r.err;
  EXPECT_TRUE(r.out.empty()) << r.out;
  EXPECT_EQ(dir.List(), std::vector<std::string>{"p.json"});  // no temporary file left
  const nlohmann::json written = ReadJson(preset);
  const float shaped = written.at("Gain").get<float>();
  EXPECT_GT(shaped, 0.7f);
  EXPECT_LT(shaped, 1.0f);
  EXPECT_EQ(written.at("EnableLifter").get<float>(), 0.0f);

  // The same file, processed with the defaults and with the preset: only
  // the output gain differs, so the level rises by the preset's gain.
  const std::string in = dir / "in.wav";
  WriteAudio(in, Noise(44100, 22050, 2, 0.05f, 7), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  ASSERT_EQ(
      RunCorvane({"process", in, "-o", dir / "plain.wav", "-q", "--preset", "default"}).exitCode,
      0);
  const RunResult shapedRun =
      RunCorvane({"process", in, "-o", dir / "shaped.wav", "-q", "--preset", preset});
  ASSERT_EQ(shapedRun.exitCode, 0) << shapedRun.err;
  const Audio plain = ReadAudio(dir / "plain.wav");
  const Audio louder = ReadAudio(dir / "shaped.wav");
  EXPECT_GT(Db(Rms(louder, 0, louder.Frames()) / Rms(plain, 0, plain.Frames())), 3.0);
}

// The preset file cannot be written (a full disk): the values shaped by
// hand are not lost with it. They are printed as options of `corvane
// process`, as without a preset, and then the error is said.
TEST_F(EditorWindowCommand, APresetThatCannotBeWrittenKeepsTheValuesOnStandardOutput) {
  const std::string preset = dir / "p.json";
  ASSERT_EQ(RunCorvane({"preset", "save", preset}).exitCode, 0);
  const std::string before = ReadText(preset);
  // The preset takes 336 bytes; what the program prints (its captured
  // standard output and error are files too) takes less.
  RunLimits full;
  full.fileSizeBytes = 305;
  EditorProgram program(*shell, {"--preset", preset}, full);
  ASSERT_TRUE(program.Shows(Defaults()));
  Click(program.Editor(), "rbEnableCentre");
  Values changed = Defaults();
  changed[corvane::kParamEnableCentre] = 0.0f;
  ASSERT_TRUE(program.Shows(changed));
  shell->CloseAsWindowManager(program.Top());
  const RunResult r = program.Finish();
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find(preset + " could not be written: File too large. The values are printed on "
                                "standard output as options of corvane process."),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.out.find("--centre off"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("--mode remove"), std::string::npos) << r.out;
  EXPECT_EQ(ReadText(preset), before);
  EXPECT_EQ(dir.List(), std::vector<std::string>{"p.json"});  // no temporary file left
}

TEST_F(EditorWindowCommand, WithoutAPresetItPrintsTheOptionsThatGiveTheWindowsValues) {
  EditorProgram program(*shell, {"--mode", "isolate", "--lifter", "on"});
  Values opened = Defaults();
  opened[corvane::kParamMode] = 1.0f;
  opened[corvane::kParamEnableLifter] = 1.0f;
  ASSERT_TRUE(program.Shows(opened));
  Click(program.Editor(), "rbEnableCentre");
  // Wait for the editor to show the change before its window goes.
  Values changed = opened;
  changed[corvane::kParamEnableCentre] = 0.0f;
  ASSERT_TRUE(program.Shows(changed));
  // Destroyed, as `xdotool windowclose` does, rather than closed politely.
  shell->Destroy(program.Top());
  const RunResult r = program.Finish();
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const char* option : {"--mode isolate", "--centre off", "--lifter on", "--gain-db 0 "}) {
    EXPECT_NE(r.out.find(option), std::string::npos) << option << " in " << r.out;
  }
  // Pasted into a command, the options give the same values.
  std::vector<std::string> save{"preset", "save", dir / "q.json"};
  for (const std::string& w : Words(r.out)) save.push_back(w);
  const RunResult saved = RunCorvane(save);
  ASSERT_EQ(saved.exitCode, 0) << saved.err;
  const nlohmann::json q = ReadJson(dir / "q.json");
  for (const corvane::TParameterInfo& p : corvane::kParameters) {
    EXPECT_NEAR(q.at(p.name).get<float>(), changed[static_cast<std::size_t>(p.index)], 1e-5f)
        << p.name;
  }
}

TEST_F(EditorWindowCommand, AnUntouchedSessionLeavesThePresetAsItWas) {
  const std::string preset = dir / "mine.json";
  const std::string text = "{ \"Gain\": 0.25,\n  \"Mode\": 1 }\n";
  WriteText(preset, text);
  EditorProgram program(*shell, {"--preset", preset});
  Values opened = Defaults();
  opened[corvane::kParamMode] = 1.0f;
  opened[corvane::kParamGain] = 0.25f;
  ASSERT_TRUE(program.Shows(opened));
  shell->CloseAsWindowManager(program.Top());
  const RunResult r = program.Finish();
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("nothing was changed"), std::string::npos) << r.err;
  EXPECT_EQ(ReadText(preset), text);
}
