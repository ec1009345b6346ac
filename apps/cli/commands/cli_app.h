// The command line of `corvane`: its subcommands (process, info, params,
// preset save, demo) and their options, parsed with CLI11, and the dispatch
// to the units that do the work. Main thread.
#pragma once

#include <functional>

namespace CLI {
class App;
}

namespace corvane::cli {

// Parses the arguments, runs the command and returns the exit code: 0 done,
// 1 some file failed, 2 the command line is wrong, 130 interrupted.
int RunCommandLine(int argc, char** argv);

// Builds the same command line and hands it to `visit` instead of parsing
// anything: the manual page and the shell completion are rendered from this
// one tree at build time (corvane-docs).
void VisitCommandLine(const std::function<void(const CLI::App&)>& visit);

}  // namespace corvane::cli
