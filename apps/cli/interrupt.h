// Ctrl-C and termination requests. The first SIGINT or SIGTERM only raises a
// flag that the processing loops poll, so that they can remove their
// temporary files and stop cleanly; a second one ends the program at once.
// Install on the main thread before any worker starts; poll on any thread.
#pragma once

namespace corvane::cli {

void InstallInterruptHandlers();
bool InterruptRequested();

}  // namespace corvane::cli
