// The temporary files that are being written (SafeOutput's hidden .part
// files), in a table that a signal handler can read. When the program must
// end at once, on a second Ctrl-C, on an abort inside a codec, on any
// terminating signal that nobody else handles, it removes them first, so
// that no partial file is left behind on any path.
//
// Threads: Add and Remove from any thread; RemoveAllTemporaryFiles from a
// signal handler (it only reads the table and calls unlink). The table has
// a fixed number of slots of fixed length: a path that does not fit is not
// listed, and is then removed by the ordinary paths alone.
#pragma once

#include <string>

namespace corvane::cli {

// Lists `path`; returns its slot, or -1 when it could not be listed. The
// first call also installs the handlers that remove the listed files before
// the program ends: for SIGABRT, and for every other signal that ends a
// program by default and can be caught (SIGHUP, SIGUSR1, SIGSEGV, the
// real-time signals, ...) where it still has its default action.
int AddTemporaryFile(const std::string& path);
// Takes the slot's file off the list (-1: nothing).
void RemoveTemporaryFile(int slot);

// Unlinks every listed file. Async-signal-safe.
void RemoveAllTemporaryFiles();

}  // namespace corvane::cli
