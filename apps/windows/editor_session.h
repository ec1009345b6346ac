// `corvane-host editor`: the editor as a shell shows it. A top-level window
// stands in for the property page; the editor is measured, created as its
// child and connected to an effect through the exports, then driven and
// checked:
// - it is a visible child window at 0, 0 of the measured size;
// - a knob dragged by posted mouse messages moves on screen while the
//   effect keeps its value, and reaches the effect on release (all sixteen
//   values copied, ParamsDirty set);
// - a drag whose pointer capture is taken away ends there and reaches the
//   effect the same way;
// - a parameter set by the host on another thread returns without waiting
//   for the window's thread and moves the knob on screen once that thread
//   dispatches its messages;
// - DelphiFocusEditor repaints and DelphiDestroyEditor removes the window.
// Optionally the window's picture right after connection (the defaults) is
// saved as a BMP file. Then the library is loaded anew twice: once only to
// measure the editor (its unload destroys the measured editor), once to
// show an editor again, connected this time from another thread to an
// effect in Isolate mode: the connection returns without waiting for the
// window's thread, and the values reach the controls there (a drag copies
// Isolate back).
//
// Threads: the program's main thread, which runs the message loop; one
// more thread sets a parameter.
#pragma once

#include <string>

namespace corvane::host {

struct EditorSessionRequest {
  std::string library;     // path of CorvaneX20.dll
  std::string screenshot;  // BMP file for the defaults; empty for none
};

// Returns 0; at the first failed check it prints why to standard error and
// ends the process with exit code 1.
int RunEditor(const EditorSessionRequest& request);

}  // namespace corvane::host
