// Parameters in people's units reach the effect as the table's raw values,
// presets round-trip, and `params` lists every parameter.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "support/cli_harness.h"

namespace corvane::clitest {
namespace {

// SavedPreset runs `preset save` to the named file with the given options and parses what was
// written as ordered JSON, so key order is kept for the defaults check. A nonzero exit is only
// recorded with EXPECT, so the test still goes on to read the file.
nlohmann::ordered_json SavedPreset(const ScratchDir& dir, const std::string& name,
                                   std::vector<std::string> options) {
  std::vector<std::string> args = {"preset", "save", dir / name};
  // The extra options come after the target path.
  args.insert(args.end(), options.begin(), options.end());
  const RunResult run = RunCorvane(args);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return nlohmann::ordered_json::parse(ReadText(dir / name));
}

TEST(Presets, DefaultsAreTheSixteenNamesInOrder) {
  ScratchDir dir;
  const nlohmann::ordered_json preset = SavedPreset(dir, "defaults.json", {});
  // The defaults test compares by position, so this list fixes both the names and the order in
  // which the file must write them.
  const std::vector<std::pair<std::string, double>> expected = {
      {"Mode", 0.0},         {"Gain", 0.5},         {"EnableCentre", 1.0},  {"BassCutoff", 0.25},
      {"TrebleCutoff", 1.0}, {"CentreWidth", 0.2},  {"CentreProfile", 0.6}, {"PhaseWindow", 0.6},
      {"PhaseProfile", 0.6}, {"EnableLifter", 0.0}, {"TrackLow", 0.5},      {"TrackRange", 0.25},
      {"NodeWidth", 0.2},    {"LongNodes", 0.3},    {"TrackNode", 0.3},     {"ShortNode", 0.3}};
  // Checking the size first keeps expected[i] in range for every key the loop visits.
  ASSERT_EQ(preset.size(), expected.size());
  std::size_t i = 0;
  for (const auto& [name, value] : preset.items()) {
    EXPECT_EQ(name, expected[i].first);
    // Exact equality holds because the values are written as short decimals such as 0.6, which
    // parse back to the same double as the literal here.
    EXPECT_EQ(value.get<double>(), expected[i].second) << name;  // written as short decimals
    ++i;
  }
}

// Each unit option lands on its parameter's raw value by the table's mapping.
TEST(Presets, UnitOptionsMapToRawValues) {
  struct Case {
    std::vector<std::string> options;
    const char* name;
    double raw;
  };
  // Worked example from the listing checked below, where Gain runs linearly from -20 dB at raw 0
  // to +20 dB at raw 1: 6 dB gives (6 + 20) / 40 = 0.65, and -20 dB gives 0.
  const std::vector<Case> cases = {
      {{"--mode", "isolate"}, "Mode", 1.0},
      {{"--gain-db", "-20"}, "Gain", 0.0},
      {{"--gain-db", "6"}, "Gain", 0.65},
      {{"--centre", "off"}, "EnableCentre", 0.0},
      {{"--bass-hz", "200"}, "BassCutoff", 0.5},
      {{"--treble-hz", "8000"}, "TrebleCutoff", 0.5},
      {{"--treble-hz", "off"}, "TrebleCutoff", 1.0},
      {{"--width", "0.35"}, "CentreWidth", 0.35},
      {{"--phase-window-deg", "180"}, "PhaseWindow", 1.0},
      {{"--phase-window-deg", "0.7"}, "PhaseWindow", 0.0},   // the knob's end as it is shown
      {{"--phase-window-deg", "19.6"}, "PhaseWindow", 0.6},  // the default as it is shown
      {{"--lifter", "on"}, "EnableLifter", 1.0},
      {{"--track-low-hz", "130.8"}, "TrackLow", 1.0 / 3.0},
      {{"--track-octaves", "4"}, "TrackRange", 1.0},
      // The node knobs' position, the same in both modes.
      {{"--long-nodes", "0.5"}, "LongNodes", 0.5},
      {{"--mode", "isolate", "--track-node", "1"}, "TrackNode", 1.0},
      {{"--track-node", "0.25", "--mode", "isolate"}, "TrackNode", 0.25},
      {{"--short-node", "0"}, "ShortNode", 0.0},
      {{"--set", "CentreProfile=0.125"}, "CentreProfile", 0.125},
  };
  // A single scratch directory serves every case. Each file is removed after its check, so a later
  // case for the same parameter (Gain, TrebleCutoff, TrackNode) writes a fresh file.
  ScratchDir dir;
  for (const Case& c : cases) {
    const nlohmann::ordered_json preset =
        SavedPreset(dir, std::string(c.name) + ".json", c.options);
    EXPECT_NEAR(preset[c.name].get<double>(), c.raw, 1e-6)
        << c.options.front() << " " << c.options.back();
    std::remove((dir / (std::string(c.name) + ".json")).c_str());
  }
}

TEST(Presets, RoundTripThroughAFileGivesTheSameValuesAndOutput) {
  ScratchDir dir;
  const std::vector<std::string> options = {"--mode",    "isolate", "--gain-db",       "-3",
                                            "--bass-hz", "150",     "--treble-hz",     "6000",
                                            "--lifter",  "on",      "--track-octaves", "2.5"};
  SavedPreset(dir, "a.json", options);
  // b.json is saved from a.json alone. Byte-equal files show that loading a preset and saving it
  // again reproduces every value.
  SavedPreset(dir, "b.json", {"--preset", dir / "a.json"});
  EXPECT_EQ(ReadText(dir / "a.json"), ReadText(dir / "b.json"));

  // The preset's values are the ones the options give. (The built-in
  // default preset also turns the refinement stage off, which a file saved
  // without --preset leaves to the command line.)
  WriteAudio(dir / "in.wav", CentreTone(44100, 30000), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  // The unit options are appended after the default preset, so they override its values just as
  // a.json recorded them.
  std::vector<std::string> direct = {"process",          dir / "in.wav", "-o",
                                     dir / "direct.wav", "--quiet",      "--preset",
                                     "default",          "--refine",     "on"};
  direct.insert(direct.end(), options.begin(), options.end());
  ASSERT_EQ(RunCorvane(direct).exitCode, 0);
  ASSERT_EQ(RunCorvane({"process", dir / "in.wav", "-o", dir / "preset.wav", "--quiet", "--preset",
                        dir / "a.json"})
                .exitCode,
            0);
  // Sample for sample (a float file's header carries the time it was written).
  EXPECT_EQ(ReadAudio(dir / "direct.wav").samples, ReadAudio(dir / "preset.wav").samples);

  // A preset may name fewer parameters; options after it win.
  WriteText(dir / "partial.json", R"({"Gain": 0.25})");
  // The partial preset supplies only Gain, and --width comes after it. Every parameter named by
  // neither the preset nor an option falls back to its default.
  const nlohmann::ordered_json merged =
      SavedPreset(dir, "merged.json", {"--preset", dir / "partial.json", "--width", "0.5"});
  EXPECT_EQ(merged["Gain"].get<double>(), 0.25);
  EXPECT_EQ(merged["CentreWidth"].get<double>(), 0.5);
  // Mode is named by neither the partial file nor the options, so it keeps its default raw 0.
  EXPECT_EQ(merged["Mode"].get<double>(), 0.0);
}

TEST(Params, ListsEveryParameterWithItsRangeAndEnds) {
  const RunResult run = RunCorvane({"params"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The list covers all sixteen parameter names plus sample unit, range and default descriptions.
  // Only the presence of each text is checked, not its order or the line it is on.
  for (const char* text : {"Mode",
                           "Gain",
                           "EnableCentre",
                           "BassCutoff",
                           "TrebleCutoff",
                           "CentreWidth",
                           "CentreProfile",
                           "PhaseWindow",
                           "PhaseProfile",
                           "EnableLifter",
                           "TrackLow",
                           "TrackRange",
                           "NodeWidth",
                           "LongNodes",
                           "TrackNode",
                           "ShortNode",
                           "range -20 to 20 dB",
                           "range 50 to 800 Hz",
                           "at 0: -20 dB; at 1: +20 dB",
                           "--track-octaves",
                           "--phase-window-deg",
                           "range 0.7 to 180 degrees",
                           "default 19.6 degrees (raw 0.6)",
                           "default 185 Hz (raw 0.5)"}) {
    // Each text is searched for anywhere in stdout, and a failure names the text that is missing.
    EXPECT_NE(run.out.find(text), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace corvane::clitest
