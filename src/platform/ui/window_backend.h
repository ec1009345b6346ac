// The seam between a form and what shows it. A backend presents the form's
// surface (its damaged rectangles) in a window and feeds pointer input into
// the form; the headless backend keeps everything in memory. The form never
// knows which backend it has.
//
// Threads: a backend is created, called and destroyed on the form's window
// thread.
#pragma once

#include <cstdint>
#include <memory>

namespace corvane::platform {

class TForm;

class TWindowBackend {
 public:
  virtual ~TWindowBackend() = default;
  // The window handle the shell receives.
  virtual std::intptr_t Handle() = 0;
  // The form was shown or hidden, enabled or disabled, or moved in its
  // parent window.
  virtual void VisibleChanged(bool /*visible*/) {}
  virtual void EnabledChanged(bool /*enabled*/) {}
  virtual void PositionChanged(int /*left*/, int /*top*/) {}
};

// Makes the backend for a form placed in a shell's native window, or null
// when that window cannot be used.
using WindowBackendFactory = std::unique_ptr<TWindowBackend> (*)(TForm& form, std::intptr_t parent);

// The factory for native parent windows; none until a window backend is
// installed (then DelphiCreateEditor with a non-zero parent is refused).
// Any thread; set once at library load.
void SetWindowBackendFactory(WindowBackendFactory factory);
WindowBackendFactory GetWindowBackendFactory();

}  // namespace corvane::platform
