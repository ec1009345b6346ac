// A top-level X11 window of fixed size, for a shell that shows the editor
// in a window of its own instead of a host's: the command line's editor
// window, and the plug-in's UI when its host cannot embed it. It has its
// own display connection and no thread: the shell services it from its
// own loop (Closed() handles what arrived). Titled, not resizable, closed
// by the window manager's close.
//
// Threads: one thread, the owner's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace corvane::platform {

class TX11TopLevel {
 public:
  // Opens the display ($DISPLAY) and maps the window; null, with the
  // reason in `why`, when no display can be opened. Errors on this
  // connection are counted, never fatal.
  static std::unique_ptr<TX11TopLevel> Open(const std::string& title, int width, int height,
                                            std::string* why);
  // Destroys the window (unless it is gone already) and closes the
  // connection.
  ~TX11TopLevel();
  TX11TopLevel(const TX11TopLevel&) = delete;
  TX11TopLevel& operator=(const TX11TopLevel&) = delete;

  // The window id, for DelphiCreateEditor.
  std::intptr_t Handle() const;
  // The connection's file descriptor, for a poll beside other work.
  int Descriptor() const;
  // Handles the events that arrived; true once the window was closed by
  // the window manager or destroyed, or the display went away.
  bool Closed();

 private:
  struct TState;
  explicit TX11TopLevel(std::unique_ptr<TState> state);
  std::unique_ptr<TState> state_;
};

}  // namespace corvane::platform
