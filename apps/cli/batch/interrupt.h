// Ctrl-C and termination requests. The first SIGINT or SIGTERM raises a
// flag that the processing loops poll, so that they remove their temporary
// files, report and stop cleanly. The program always ends promptly: a
// second request, or the first one still unanswered after a short grace
// time (a read that the signal did not wake), removes the temporary files
// and ends the program at once. The exit code is 128 + the signal's number:
// 130 for SIGINT, 143 for SIGTERM.
// Install on the main thread before any worker starts; poll on any thread.
#pragma once

namespace corvane::cli {

void InstallInterruptHandlers();
bool InterruptRequested();
// 128 + the number of the first signal received; 130 when none was.
int InterruptExitCode();

// Seconds between the first request and the forced end.
inline constexpr unsigned kInterruptGraceSeconds = 2;

}  // namespace corvane::cli
