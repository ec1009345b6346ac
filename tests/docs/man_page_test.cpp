// The manual page: text reaches roff without turning into requests or
// escapes, shared option groups are listed once, and the page corvane-docs
// wrote at build time renders without a warning and shows every command and
// every option of the program's own command line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commands/cli_app.h"
#include "command_model.h"
#include "params/named_presets.h"
#include "man_page.h"

namespace corvane::cli::docs {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(ManPage, TextIsEscapedForRoff) {
  struct Case {
    const char* text;
    const char* roff;
  };
  const Case cases[] = {
      {"plain words", "plain words"},
      {".hidden request", "\\&.hidden request"},
      {"'quoted request", "\\&'quoted request"},
      {"a \\fB sneak", "a \\efB sneak"},
      {"-20 to 20 dB, --mode", "\\-20 to 20 dB, \\-\\-mode"},
      {"see `corvane params` first", "see \\fBcorvane params\\fR first"},
      {"an `open span", "an \\fBopen span\\fR"},
      {"two\n.lines", "two\n.br\n\\&.lines"},
  };
  for (const Case& c : cases) EXPECT_EQ(RoffText(c.text), c.roff) << c.text;
}

OptionDoc Opt(std::vector<std::string> names, std::string value, std::string help,
              std::string group = "Options") {
  OptionDoc o;
  o.names = std::move(names);
  o.valueName = std::move(value);
  o.help = std::move(help);
  o.group = std::move(group);
  return o;
}

// A program with two commands sharing a group, one of them without its
// first option, and a help flag everywhere.
CommandDoc Fixture() {
  CommandDoc root;
  root.description = "tool: does things.";
  root.needsSubcommand = true;
  root.options = {Opt({"-h", "--help"}, "", "help"), Opt({"--version"}, "", "the version")};
  CommandDoc run;
  run.path = {"run"};
  run.description = "runs";
  run.positionals = {PositionalDoc{"IN", "inputs", false, true, ValueKind::kFile}};
  run.options = {Opt({"-h", "--help"}, "", "help"), Opt({"-o", "--output"}, "OUT", "where to"),
                 Opt({"--mode"}, "a|b", "the mode", "Shared knobs"),
                 Opt({"--gain"}, "DB", "gain", "Shared knobs")};
  CommandDoc try_;
  try_.path = {"try"};
  try_.description = "tries";
  try_.options = {Opt({"-h", "--help"}, "", "help"), Opt({"--gain"}, "DB", "gain", "Shared knobs")};
  root.subcommands = {run, try_};
  return root;
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(ManPage, SharedGroupsAreListedOnceAndEachCommandSaysWhatItLacks) {
  ManPageExtras extras;
  extras.program = "tool";
  extras.version = "1.2";
  extras.summary = "does things";
  const std::string page = RenderManPage(Fixture(), extras);
  EXPECT_THAT(page, HasSubstr(".TH TOOL 1 \"\" \"tool 1.2\" \"User Commands\"\n"));
  EXPECT_THAT(page, HasSubstr(".SH NAME\ntool \\- does things\n"));
  EXPECT_THAT(page, HasSubstr(".B tool run\n[\\fIoptions\\fR] [\\fIIN\\fR\\&...]\n"));
  EXPECT_THAT(page, HasSubstr(".SS \"tool run\"\nruns\n"));
  EXPECT_THAT(page, HasSubstr(".TP\n\\fB\\-o\\fR, \\fB\\-\\-output\\fR \\fIOUT\\fR\nwhere to\n"));
  EXPECT_THAT(page,
              HasSubstr(".SH \"SHARED KNOBS\"\nTaken by \\fBtool run\\fR and \\fBtool try\\fR.\n"));
  EXPECT_THAT(page, HasSubstr("And the shared knobs (SHARED KNOBS below).\n"));
  EXPECT_THAT(page,
              HasSubstr("And the shared knobs (SHARED KNOBS below), except \\fB\\-\\-mode\\fR.\n"));
  EXPECT_EQ(Count(page, "\\fB\\-\\-gain\\fR"), 1u);
  // The help flag is named once, among the program's own options.
  EXPECT_EQ(Count(page, "\\fB\\-h\\fR, \\fB\\-\\-help\\fR"), 1u);
  EXPECT_THAT(page, Not(HasSubstr("NAMED PRESETS")));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs a shell command; returns its standard output, standard error in `err`.
std::string Shell(const std::string& command, std::string* err) {
  const std::string errPath = ::testing::TempDir() + "/corvane_docs_stderr";
  std::string out;
  FILE* pipe = popen((command + " 2>" + errPath).c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = pclose(pipe);
  *err = ReadFile(errPath);
  if (status != 0) *err += "\n(exit status " + std::to_string(status) + ")";
  std::remove(errPath.c_str());
  return out;
}

// A paragraph tag as groff sets it: indented seven columns, followed by its
// text on the next line or, when it is short, on the same one.
bool HasTag(const std::string& text, const std::string& tag) {
  const std::string start = "\n       " + tag;
  for (std::size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1)) {
    const char next = text[at + start.size()];
    if (next == '\n' || next == ' ') return true;
  }
  return false;
}

TEST(ManPage, TheBuiltPageRendersWithoutWarningsAndShowsEveryOption) {
  const std::string page = CORVANE_MAN_PAGE;
  ASSERT_FALSE(ReadFile(page).empty()) << page;
  std::string err;
  // What lintian asks of a page: groff reads it without a warning.
  Shell("groff -man -ww -z " + page, &err);
  EXPECT_EQ(err, "");
  // Wide lines, no hyphenation: every option appears whole.
  const std::string text = Shell("groff -man -Tascii -P-cbou -rLL=250n -rHY=0 " + page, &err);
  ASSERT_EQ(err, "");
  ASSERT_THAT(
      text,
      HasSubstr(
          "corvane - removes (karaoke) or isolates (vocals) the centre of stereo recordings"));

  CommandDoc root;
  VisitCommandLine([&](const CLI::App& app) { root = DescribeCommand(app); });
  std::vector<const CommandDoc*> pending = {&root};
  int commands = 0;
  while (!pending.empty()) {
    const CommandDoc* c = pending.back();
    pending.pop_back();
    for (const CommandDoc& sub : c->subcommands) pending.push_back(&sub);
    if (c->needsSubcommand && c != &root) continue;
    if (c != &root) {
      ++commands;
      EXPECT_THAT(text, HasSubstr("\n   " + c->Words("corvane") + "\n"))
          << "no heading for " << c->Words("corvane");
    }
    for (const OptionDoc& o : c->options) {
      std::string heading;
      for (const std::string& name : o.names) heading += (heading.empty() ? "" : ", ") + name;
      if (!o.valueName.empty()) heading += " " + o.valueName;
      EXPECT_TRUE(HasTag(text, heading)) << heading << " of " << c->Words("corvane");
    }
  }
  EXPECT_EQ(commands, 7);  // process, info, params, preset list, preset save, demo, editor
  for (const TNamedPreset& preset : kNamedPresets) {
    EXPECT_TRUE(HasTag(text, preset.name)) << preset.name;
  }
  for (const char* section : {"SYNOPSIS", "DESCRIPTION", "COMMANDS", "EFFECT PARAMETERS",
                              "NAMED PRESETS", "EXIT STATUS", "EXAMPLES", "SEE ALSO"}) {
    EXPECT_THAT(text, HasSubstr("\n" + std::string(section) + "\n")) << section;
  }
  // The compressed page beside it is the same page.
  EXPECT_EQ(Shell("gzip -dc " + page + ".gz", &err), ReadFile(page));
}

}  // namespace
}  // namespace corvane::cli::docs
