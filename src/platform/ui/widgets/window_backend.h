// The seam between a form and what shows it. A backend presents the form's
// surface (its damaged rectangles) in a window and feeds pointer input into
// the form; the headless backend keeps everything in memory. The form never
// knows which backend it has.
//
// A backend may run an event thread of its own (a native window whose events
// nobody else pumps). From Start to Stop that thread is the form's window
// thread: it runs the form's queued tasks, presents the surface and delivers
// pointer input, and the backend wakes it when a task is queued (the form's
// task waker).
//
// Threads: a backend is made and started on the thread that owns the form
// at that moment (the host's), which owns the form again once Stop has
// returned; Stop is never called on the backend's own thread. In between,
// the form's window thread makes every other call.
#pragma once

#include <cstdint>
#include <memory>

namespace corvane::platform {

class TForm;

class TWindowBackend {
 public:
  virtual ~TWindowBackend() = default;
  // The window handle the shell receives. Fixed once made; any thread.
  virtual std::intptr_t Handle() = 0;
  // The form was shown or hidden, enabled or disabled, or moved in its
  // parent window.
  virtual void VisibleChanged(bool /*visible*/) {}
  virtual void EnabledChanged(bool /*enabled*/) {}
  virtual void PositionChanged(int /*left*/, int /*top*/) {}
  // Starts the event thread, if the backend has one, and makes it the
  // form's window thread (TForm::AdoptWindowThread) before it touches the
  // form. Called once, by the form, after the backend was installed.
  virtual void Start() {}
  // Ends the event thread and waits for it; the native window is gone
  // afterwards and nothing touches it again. Safe to call twice.
  virtual void Stop() {}
};

// Makes the backend for a form placed in a shell's native window, or null
// when that window cannot be used (nothing is left behind then).
using WindowBackendFactory = std::unique_ptr<TWindowBackend> (*)(TForm& form, std::intptr_t parent);

// The factory for native parent windows; none until a window backend is
// installed (then DelphiCreateEditor with a non-zero parent is refused).
// Any thread; set once at library load.
void SetWindowBackendFactory(WindowBackendFactory factory);
WindowBackendFactory GetWindowBackendFactory();

}  // namespace corvane::platform
