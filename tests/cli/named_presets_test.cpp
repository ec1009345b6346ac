// The built-in named presets: a name gives the same values, and the same
// output, as a file holding them; `preset list` shows them; a name that is
// neither a preset nor a file is refused with the names listed.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <nlohmann/json.hpp>

#include "support/cli_harness.h"

namespace corvane::clitest {
namespace {

const std::vector<std::string> kNames = {"karaoke", "karaoke-gentle", "vocals", "default"};

nlohmann::ordered_json Saved(const ScratchDir& dir, const std::string& file,
                             std::vector<std::string> options, const std::string& cwd = "") {
  std::vector<std::string> args = {"preset", "save", dir / file, "--force"};
  args.insert(args.end(), options.begin(), options.end());
  const RunResult run = RunCorvane(args, {}, cwd);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return nlohmann::ordered_json::parse(ReadText(dir / file));
}

// Each name, saved to a file and read back from it, gives the same sixteen
// values (and refinement setting, which only "default" carries: off), the
// values `preset list --json` shows, and the same output sample for sample.
TEST(NamedPresets, NameAndFileGiveTheSameValuesAndOutput) {
  ScratchDir dir;
  const RunResult list = RunCorvane({"preset", "list", "--json"});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  const nlohmann::ordered_json listed = nlohmann::ordered_json::parse(list.out);
  ASSERT_EQ(listed.size(), kNames.size());

  WriteAudio(dir / "in.wav", Noise(44100, 22050, 2, 0.3f, 7), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    const std::string& name = kNames[i];
    SCOPED_TRACE(name);
    EXPECT_EQ(listed[i]["name"], name);
    const nlohmann::ordered_json byName = Saved(dir, name + ".json", {"--preset", name});
    ASSERT_EQ(byName.size(), name == "default" ? 17u : 16u);
    if (name == "default") {
      EXPECT_EQ(byName["Refine"], false);
    }
    EXPECT_EQ(byName, listed[i]["values"]);
    EXPECT_EQ(Saved(dir, "again.json", {"--preset", dir / (name + ".json")}), byName);

    for (const std::string& preset : {name, dir / (name + ".json")}) {
      const RunResult run =
          RunCorvane({"process", dir / "in.wav", "-o", dir / (preset == name ? "a.wav" : "b.wav"),
                      "--preset", preset, "--force", "--quiet"});
      ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    EXPECT_EQ(ReadAudio(dir / "a.wav").samples, ReadAudio(dir / "b.wav").samples);
  }
}

// "default" is the effect's own values and its own output, without the
// refinement stage.
TEST(NamedPresets, DefaultIsTheEffectsOwnDefaults) {
  ScratchDir dir;
  nlohmann::ordered_json named = Saved(dir, "named.json", {"--preset", "default"});
  EXPECT_EQ(named["Refine"], false);
  named.erase("Refine");
  EXPECT_EQ(named, Saved(dir, "plain.json", {}));
}

TEST(NamedPresets, KaraokePresetsRemoveAndVocalsIsolates) {
  ScratchDir dir;
  for (const std::string& name : kNames) {
    const double mode = Saved(dir, "p.json", {"--preset", name})["Mode"].get<double>();
    EXPECT_EQ(mode, name == "vocals" ? 1.0 : 0.0) << name;
  }
}

// Options given with a name take precedence over it, as over a file.
TEST(NamedPresets, OptionsOverrideTheNamedValues) {
  ScratchDir dir;
  const nlohmann::ordered_json base = Saved(dir, "base.json", {"--preset", "karaoke"});
  const nlohmann::ordered_json changed =
      Saved(dir, "changed.json", {"--preset", "karaoke", "--width", "0.05", "--set", "Gain=0.25"});
  for (const auto& [name, value] : base.items()) {
    if (name == "CentreWidth") {
      EXPECT_FLOAT_EQ(changed[name].get<float>(), 0.05f);
    } else if (name == "Gain") {
      EXPECT_EQ(changed[name].get<double>(), 0.25);
    } else {
      EXPECT_EQ(changed[name], value) << name;
    }
  }
}

// A built-in name wins over a file of that name in the current folder; a
// path with a folder in it names the file.
TEST(NamedPresets, NameWinsOverAFileOfThatName) {
  ScratchDir dir;
  WriteText(dir / "vocals", R"({"Mode": 0.0, "CentreWidth": 0.9})");
  EXPECT_EQ(Saved(dir, "named.json", {"--preset", "vocals"}, dir.Path())["Mode"].get<double>(),
            1.0);
  const nlohmann::ordered_json file = Saved(dir, "file.json", {"--preset", "./vocals"}, dir.Path());
  EXPECT_EQ(file["Mode"].get<double>(), 0.0);
  EXPECT_FLOAT_EQ(file["CentreWidth"].get<float>(), 0.9f);
}

TEST(NamedPresets, UnknownNameIsRefusedWithTheNamesListed) {
  ScratchDir dir;
  WriteAudio(dir / "in.wav", Noise(44100, 4410, 2, 0.3f, 1), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"process", dir / "in.wav", "-o", dir / "out.wav", "--preset",
                                 "karoake"},
        std::vector<std::string>{"preset", "save", dir / "p.json", "--preset", "Karaoke"},
        std::vector<std::string>{"process", dir / "in.wav", "-o", dir / "out.wav", "--preset",
                                 dir / "missing.json"}}) {
    const RunResult run = RunCorvane(args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("is neither a built-in preset nor an existing file"), std::string::npos)
        << run.err;
    for (const std::string& name : kNames)
      EXPECT_NE(run.err.find(name), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("corvane preset list"), std::string::npos) << run.err;
  }
  EXPECT_FALSE(Exists(dir / "out.wav"));
  EXPECT_FALSE(Exists(dir / "p.json"));
}

TEST(NamedPresets, ListShowsOneLinePerPreset) {
  const RunResult run = RunCorvane({"preset", "list"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < run.out.size()) {
    const std::size_t end = run.out.find('\n', start);
    lines.push_back(run.out.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_EQ(lines.size(), kNames.size()) << run.out;
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    EXPECT_EQ(lines[i].rfind(kNames[i] + " ", 0), 0u) << lines[i];
    EXPECT_GT(lines[i].size(), kNames[i].size() + 10)
        << "a description follows the name: " << lines[i];
  }
}

}  // namespace
}  // namespace corvane::clitest
