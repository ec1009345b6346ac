// The bash completion of corvane, rendered from the command tree
// (command_model.h): the commands, every command's options, the words an
// option's value can be (on|off, the named presets, the parameters' names
// for --set Name=value, files or folders) and what the positional arguments
// are. The script is self-contained: it needs no helper of the
// bash-completion package. Build time only; any thread.
#pragma once

#include <string>
#include <vector>

#include "command_model.h"

namespace corvane::cli::docs {

struct CompletionWords {
  std::string program;                  // "corvane"
  std::vector<std::string> presets;     // the named presets
  std::vector<std::string> parameters;  // the parameters' names, for Name=value
};

std::string RenderBashCompletion(const CommandDoc& root, const CompletionWords& words);

}  // namespace corvane::cli::docs
