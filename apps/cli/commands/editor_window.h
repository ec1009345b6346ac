// `corvane editor` with neither --png nor --json: the effect's editor in a
// window of its own, for shaping a preset by hand. The program is a shell
// like any other: it opens a top-level X11 window titled "Corvane", of the
// editor's size and not resizable, and has the library create the editor as
// a child of it through the exports (the editor runs its own event thread
// inside the library). This program's display connection and event loop run
// on the main thread and wait until the window is closed: by the window
// manager's close, by the window being destroyed, or by Ctrl-C. Then the
// values are read back through the exports. With a preset file they are
// written back to it (temporary name and rename) if the user changed
// anything; without one they are printed on standard output as the options
// of `corvane process` that give them. They are printed so too when the
// preset file cannot be written (a full disk), before the error.
//
// Threads: main thread.
#pragma once

#include <string>

#include "commands/parameter_set.h"

namespace corvane::cli {

struct EditorWindowRequest {
  ParameterSet parameters;  // what the window opens with
  std::string presetPath;   // --preset FILE: written back when changed; empty: print the options
};

// Runs the session; returns the exit code. Throws FileError when there is
// no X display to open the window on or the library shows no editor there.
int RunEditorWindow(const EditorWindowRequest& request);

// The unit options, in the order `corvane process --help` lists them, that
// give these values: "--mode remove --gain-db 0 --centre on ...".
std::string ProcessOptionsText(const ParameterSet& set);

}  // namespace corvane::cli
