// What the manual page and the shell completion know of the command line:
// every command with its words, its description, its positional arguments
// and its options, read from the very CLI11 tree that `corvane` parses its
// arguments with (VisitCommandLine), so that neither is ever written by hand
// a second time. Build time only (corvane-docs); any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

namespace corvane::cli::docs {

// What an option's value, or a positional argument, can be completed with.
enum class ValueKind {
  kNone,    // a flag: it takes no value
  kText,    // a number, a time, a size: nothing to offer
  kChoice,  // one of a few words (on|off, remove|isolate)
  kFile,
  kDirectory,
  kPresetOrFile,  // a named preset or a preset file
  kSetting,       // Name=value, Name being a parameter's name
};

// The kind of a value from the name the help gives it: "on|off" is a choice
// of two words, "FILE", "IN", "OUT" and "FILE.png" are files, "DIR" is a
// folder, "NAME|FILE" a named preset or a file, "Name=value" a parameter
// setting, anything else (VALUE, TIME, N, WxH) plain text. The words of a
// choice go to `choices`.
ValueKind KindOfValue(std::string_view valueName, std::vector<std::string>* choices);

struct OptionDoc {
  std::vector<std::string> names;  // with their dashes, short ones first: "-o", "--output"
  std::string valueName;           // "OUT", "on|off"; empty for a flag
  std::string help;
  std::string group;  // "Options", "Effect parameters"
  ValueKind kind = ValueKind::kNone;
  std::vector<std::string> choices;
};

struct PositionalDoc {
  std::string valueName;  // "IN", "FILE", "DIR"
  std::string help;
  bool required = false;
  bool many = false;  // takes any number of values
  ValueKind kind = ValueKind::kText;
};

struct CommandDoc {
  std::vector<std::string> path;  // the command words after the program's name: {"preset", "save"}
  std::string description;
  bool needsSubcommand = false;
  std::vector<PositionalDoc> positionals;
  std::vector<OptionDoc> options;  // in the order the help lists them
  std::vector<CommandDoc> subcommands;

  // "corvane preset save"
  std::string Words(std::string_view program) const;
};

// The whole tree under `app` (the program itself at the root).
CommandDoc DescribeCommand(const CLI::App& app);

}  // namespace corvane::cli::docs
