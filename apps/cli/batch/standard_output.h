// Standard output that may lose its reader: `corvane process --json | head
// -c 0`, a pipe to a program that ended, a full disk. Broken pipes do not
// end the program (SIGPIPE is ignored, see IgnoreWriteSignals); a write
// that fails is said once on standard error, and nothing more is written
// to standard output afterwards, while the work goes on. Any thread: one
// lock inside.
#pragma once

#include <string>

namespace corvane::cli {

// Makes a closed pipe (SIGPIPE) and a file size limit (SIGXFSZ) fail the
// write that meets them (EPIPE, EFBIG), which is reported in words, instead
// of ending the program with its work half done. Main thread, at start-up.
void IgnoreWriteSignals();

enum class PrintResult {
  kPrinted,
  kFailedNow,     // this write failed: the caller says so, once
  kFailedBefore,  // an earlier one did: nothing was written
};

// Writes `line` and a newline to standard output and flushes it.
PrintResult PrintLine(const std::string& line);

// The sentence for a failed standard output, with the system's reason:
// "standard output was closed (Broken pipe): ...".
std::string StandardOutputFailure(const std::string& consequence);

// At the end of the program: flushes standard output. Returns false when
// anything written to it was lost; says so on standard error unless a
// caller of PrintLine already did.
bool FinishStandardOutput();

}  // namespace corvane::cli
