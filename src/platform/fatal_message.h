// The end of the process for a failure the library cannot go on from (the
// registration check of the exports on Windows): a modal message box with
// the text, then the process ends with the exit code. Windows only: the
// Linux build reports such failures to the diagnostic sink instead.
//
// Threads: any thread; it never returns.
#pragma once

namespace corvane::platform {

// Shows `text` in a modal message box (caption "CorvaneX20", one OK
// button) and, once it is dismissed, ends the host process with exitCode.
[[noreturn]] void ShowMessageAndExit(const char* text, int exitCode);

}  // namespace corvane::platform
