// The manual page corvane(1), in the man(7) macros, rendered from the
// command tree (command_model.h) and the few tables that are not options:
// the named presets, the exit codes, examples. Build time only; any thread.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "command_model.h"

namespace corvane::cli::docs {

struct ManPageExtras {
  std::string program;                   // "corvane"
  std::string version;                   // "0.1.0"
  std::string summary;                   // one line for NAME, without a final full stop
  std::vector<std::string> description;  // paragraphs after the program's own
  std::vector<std::pair<std::string, std::string>> presets;   // name, description
  std::vector<std::pair<int, std::string>> exitCodes;         // code, meaning
  std::vector<std::pair<std::string, std::string>> examples;  // what it does, the command
  std::vector<std::string> seeAlso;                           // "lv2ls(1)"
  std::vector<std::pair<std::string, std::string>> files;     // path, what it is
};

// Text as roff reads it in running text: backslashes, dashes (so that
// options print as hyphen-minus, ready to paste) and a leading dot or quote
// are escaped, and `code` spans are set in bold.
std::string RoffText(std::string_view text);

// The whole page. Options of a group other than the default one (the effect
// parameters) are listed once, in a section of their own, and every command
// that takes them refers to it, naming any of them it lacks.
std::string RenderManPage(const CommandDoc& root, const ManPageExtras& extras);

}  // namespace corvane::cli::docs
