// The command line of `corvane`: its subcommands (process, info, params,
// preset save, demo) and their options, parsed with CLI11, and the dispatch
// to the units that do the work. Main thread.
#pragma once

namespace corvane::cli {

// Parses the arguments, runs the command and returns the exit code: 0 done,
// 1 some file failed, 2 the command line is wrong, 130 interrupted.
int RunCommandLine(int argc, char** argv);

}  // namespace corvane::cli
