// The command tree the manual page and the completion are rendered from, as
// read from corvane's own command line: what each value can be completed
// with follows from the names the help gives the values.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "commands/cli_app.h"
#include "command_model.h"

namespace corvane::cli::docs {
namespace {

using ::testing::ElementsAre;

// Builds the command tree from the program's own command line. root keeps the description of the
// app VisitCommandLine passes to the callback; it is the last one if the callback runs more than
// once, and stays default-constructed if it never runs.
CommandDoc RealTree() {
  CommandDoc root;
  VisitCommandLine([&](const CLI::App& app) { root = DescribeCommand(app); });
  return root;
}

// Follows path one word at a time, matching each word against the last element of a subcommand's
// path; if several match, the last wins. An empty path gives the root. A missing word throws,
// which fails the calling test.
const CommandDoc& Command(const CommandDoc& root, const std::vector<std::string>& path) {
  const CommandDoc* c = &root;
  for (const std::string& word : path) {
    const CommandDoc* next = nullptr;
    for (const CommandDoc& sub : c->subcommands) {
      if (sub.path.back() == word) next = &sub;
    }
    if (next == nullptr) throw std::runtime_error("no command " + word);
    c = next;
  }
  return *c;
}

// Returns the first option that has name among any of its names, so -o and --output find the same
// option. Otherwise it throws with the command's words, such as corvane preset save.
const OptionDoc& Option(const CommandDoc& c, const std::string& name) {
  for (const OptionDoc& o : c.options) {
    for (const std::string& n : o.names) {
      if (n == name) return o;
    }
  }
  throw std::runtime_error("no option " + name + " in " + c.Words("corvane"));
}

TEST(CommandModel, TheRealTreeHasEveryCommandAndWhatItsValuesAre) {
  const CommandDoc root = RealTree();
  std::vector<std::string> names;
  for (const CommandDoc& c : root.subcommands) names.push_back(c.path.back());
  // ElementsAre checks the order of the subcommands as well as their names.
  EXPECT_THAT(names, ElementsAre("process", "info", "params", "preset", "demo", "editor"));
  EXPECT_TRUE(root.needsSubcommand);
  EXPECT_TRUE(Command(root, {"preset"}).needsSubcommand);
  EXPECT_EQ(Command(root, {"preset", "save"}).Words("corvane"), "corvane preset save");

  struct Case {
    std::vector<std::string> command;
    std::string option;
    ValueKind kind;
    std::vector<std::string> choices;
  };
  // Each option's kind is read from its value name. A choice comes with its word list; presets,
  // settings, directories, files and free text each have their own kind, and a flag with no value
  // is kNone. --version is looked up on the root through the empty path.
  const Case cases[] = {
      {{"process"}, "--mode", ValueKind::kChoice, {"remove", "isolate"}},
      {{"process"}, "--lifter", ValueKind::kChoice, {"on", "off"}},
      {{"process"}, "--drive", ValueKind::kChoice, {"direct", "reblocking"}},
      {{"info"}, "--drive", ValueKind::kChoice, {"direct", "reblocking"}},
      {{"process"}, "--preset", ValueKind::kPresetOrFile, {}},
      {{"preset", "save"}, "--preset", ValueKind::kPresetOrFile, {}},
      {{"process"}, "--set", ValueKind::kSetting, {}},
      {{"process"}, "--out-dir", ValueKind::kDirectory, {}},
      {{"process"}, "-o", ValueKind::kFile, {}},
      {{"process"}, "--from-list", ValueKind::kFile, {}},
      {{"process"}, "--map", ValueKind::kFile, {}},
      {{"editor"}, "--png", ValueKind::kFile, {}},
      {{"process"}, "--gain-db", ValueKind::kText, {}},
      {{"process"}, "--start", ValueKind::kText, {}},
      {{"process"}, "-j", ValueKind::kText, {}},
      {{"process"}, "--force", ValueKind::kNone, {}},
      {{"preset", "list"}, "--json", ValueKind::kNone, {}},
      {{}, "--version", ValueKind::kNone, {}},
  };
  for (const Case& c : cases) {
    const OptionDoc& o = Option(Command(root, c.command), c.option);
    EXPECT_EQ(o.kind, c.kind) << c.option;
    EXPECT_EQ(o.choices, c.choices) << c.option;
  }
  EXPECT_THAT(Option(Command(root, {"process"}), "--output").names, ElementsAre("-o", "--output"));
  EXPECT_EQ(Option(Command(root, {"process"}), "--width").group, "Effect parameters");
  EXPECT_EQ(Option(Command(root, {"process"}), "--force").group, "Options");
}

TEST(CommandModel, PositionalArgumentsSayWhatTheyTakeAndHowMany) {
  const CommandDoc root = RealTree();
  struct Case {
    std::vector<std::string> command;
    std::string valueName;
    ValueKind kind;
    bool required;
    bool many;
  };
  const Case cases[] = {
      {{"process"}, "IN", ValueKind::kFile, false, true},
      {{"info"}, "FILE", ValueKind::kFile, true, true},
      {{"preset", "save"}, "FILE", ValueKind::kFile, true, false},
      {{"demo"}, "DIR", ValueKind::kDirectory, false, false},
  };
  for (const Case& c : cases) {
    const CommandDoc& command = Command(root, c.command);
    // Each of these commands takes exactly one positional. required and many are checked
    // separately, so info takes one or more files and preset save exactly one.
    ASSERT_EQ(command.positionals.size(), 1u) << command.Words("corvane");
    const PositionalDoc& p = command.positionals.front();
    EXPECT_EQ(p.valueName, c.valueName);
    EXPECT_EQ(p.kind, c.kind) << c.valueName;
    EXPECT_EQ(p.required, c.required) << c.valueName;
    EXPECT_EQ(p.many, c.many) << c.valueName;
  }
  EXPECT_TRUE(Command(root, {"params"}).positionals.empty());
}

TEST(CommandModel, OnlyLowerCaseWordsMakeAChoice) {
  std::vector<std::string> choices;
  // The accepted alternatives here use lower-case letters, digits and hyphens. Upper case, a
  // single word or an empty alternative each give another kind and leave choices empty.
  EXPECT_EQ(KindOfValue("a|b-c|d2", &choices), ValueKind::kChoice);
  EXPECT_THAT(choices, ElementsAre("a", "b-c", "d2"));
  for (const char* text : {"NAME|FILE.png", "Yes|no", "on", "|", "on|", "VALUE"}) {
    choices.clear();
    EXPECT_NE(KindOfValue(text, &choices), ValueKind::kChoice) << text;
    EXPECT_TRUE(choices.empty()) << text;
  }
}

}  // namespace
}  // namespace corvane::cli::docs
