// `corvane editor`: the editor drawn or described through the exports, with
// the values the options and presets give.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "support/cli_harness.h"

using namespace corvane::clitest;

namespace {

// Width and height from a PNG file's header.
std::pair<long, long> PngSize(const std::string& path) {
  // Returns {-1, -1} unless the file is at least 24 bytes long and bytes 1 to 3 spell PNG. In the
  // PNG header, the width is the big-endian 32-bit number at offset 16 and the height is the one
  // at offset 20.
  const std::string bytes = ReadText(path);
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {-1, -1};
  auto be32 = [&](std::size_t at) {
    long v = 0;
    // Each byte is shifted in above the previous ones. For example, bytes 00 00 06 1E give 0x061E,
    // which is 1566.
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  return {be32(16), be32(20)};
}

}  // namespace

TEST(EditorCommand, DescribesTheEditorHoldingTheGivenValues) {
  ScratchDir dir;
  WriteText(dir / "p.json", R"({"TrackLow": 0.0, "TrackRange": 0.0})");
  // The preset file supplies TrackLow and TrackRange, and the options on the command line set the
  // mode, the lamps and the gain on top of it.
  const RunResult r =
      RunCorvane({"editor", "--json", "--preset", dir / "p.json", "--mode", "isolate", "--lifter",
                  "on", "--centre", "off", "--gain-db", "10"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto json = nlohmann::json::parse(r.out);
  EXPECT_EQ(json["mirror"]["Mode"], true);
  // A gain of 10 dB in a range of -20 to 20 dB maps to the raw value (10 + 20) / 40 = 0.75. The
  // same number appears as the rkGain knob's value.
  EXPECT_EQ(json["mirror"]["Gain"], 0.75);
  EXPECT_EQ(json["readout"], "C2 to C3 (65 to 131 Hz)");
  EXPECT_EQ(json["lamps"]["rbModeIsolate"], "rlbUpOn");
  EXPECT_EQ(json["lamps"]["rbModeRemove"], "rlbUpOff");
  EXPECT_EQ(json["lamps"]["rbEnableCentre"], "rlbUpOff");
  EXPECT_EQ(json["knobs"]["rkBassCutoff"]["enabled"], false);
  EXPECT_EQ(json["knobs"]["rkTrackLow"]["enabled"], true);
  EXPECT_EQ(json["knobs"]["rkGain"]["value"], 0.75);
  EXPECT_EQ(json["legends"].size(), 12u);
  EXPECT_EQ(json["legends"]["labNodeBot2Shad"], "+20db");
}

TEST(EditorCommand, WritesAPictureOnlyWhereAllowed) {
  ScratchDir dir;
  const std::string png = dir / "editor.png";
  // With --scale 2 the picture is 1566 by 578. The default scale gives exactly half of that, 783
  // by 289, as the --force run below checks.
  RunResult r = RunCorvane({"editor", "--png", png, "--scale", "2"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(PngSize(png), (std::pair<long, long>{1566, 578}));
  // The comparison is exact, so any leftover file beside editor.png would fail it.
  EXPECT_EQ(dir.List(), std::vector<std::string>{"editor.png"});  // no temporary file left

  // The second run has no --force, so it must fail with exit code 1, name the path and leave the
  // first picture as it was.
  r = RunCorvane({"editor", "--png", png});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find(png), std::string::npos) << r.err;
  EXPECT_EQ(PngSize(png).first, 1566);  // untouched
  r = RunCorvane({"editor", "--png", png, "--force"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(PngSize(png), (std::pair<long, long>{783, 289}));
}

TEST(EditorCommand, RefusesWhatItCannotDo) {
  ScratchDir dir;
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* says;
  };
  // Bad option values exit with 2, and a file that cannot be written exits with 1. In every case
  // nothing goes to standard output.
  const Case cases[] = {
      {{"editor", "--json", "--scale", "9"}, 2, "--scale"},
      {{"editor", "--json", "--width", "2"}, 2, "--width 2 is out of range"},
      {{"editor", "--png", dir / "missing-folder/e.png"}, 1, "missing-folder"},
  };
  for (const Case& c : cases) {
    const RunResult r = RunCorvane(c.args);
    // The last argument identifies which case failed.
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args.back() << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
  }
}

TEST(EditorCommand, AWindowNeedsAnXDisplay) {
  // With neither --png nor --json the editor opens in a window of its own.
  const char* display = std::getenv("DISPLAY");
  // The value is copied before unsetenv, because the string that getenv points to may change once
  // the environment is modified.
  const std::string saved = display != nullptr ? display : "";
  ::unsetenv("DISPLAY");
  const RunResult r = RunCorvane({"editor", "--gain-db", "3"});
  // DISPLAY is restored only if it was set before, so the test leaves the environment as it found
  // it.
  if (display != nullptr) ::setenv("DISPLAY", saved.c_str(), 1);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("no X display to open a window on (DISPLAY is not set)"), std::string::npos)
      << r.err;
  EXPECT_TRUE(r.out.empty());
}
