// TX11Connection: one display connection of the X11 window backend, with the
// process-wide Xlib set-up behind it: Xlib made safe for threads once per
// process before this library makes any other Xlib call, and an X error
// handler that keeps the errors of this library's own connections away
// from the host's handler (Xlib's default one prints and ends the process):
// they are counted on the connection instead. A broken connection (the
// server went away), which Xlib's default I/O error handler answers by
// ending the process, is marked lost instead. Errors on every other
// connection go on to the handlers that were installed before.
//
// Threads: Open on any thread. A connection is used by one thread at a time
// (the backend makes it on the host's thread and hands it to its event
// thread); its error count and lost flag may be read anywhere.
#pragma once

#include <atomic>
#include <memory>

typedef struct _XDisplay Display;

namespace corvane::platform {

class TX11Connection {
 public:
  // The display that $DISPLAY names, or null when there is none or it
  // cannot be opened.
  static std::unique_ptr<TX11Connection> Open();
  // Waits for the server to finish what was sent, then closes.
  ~TX11Connection();
  TX11Connection(const TX11Connection&) = delete;
  TX11Connection& operator=(const TX11Connection&) = delete;

  Display* Get() const { return display_; }
  // The file descriptor of the connection, to wait on beside others.
  int Descriptor() const;
  // Waits until the server has handled every request sent so far and
  // returns how many failed since the last call (0 when lost: nothing more
  // is learnt then).
  int SyncErrors();
  // The connection broke; no request on it does anything any more.
  bool Lost() const { return lost_.load(); }

  // For the process-wide error handler: one request on this connection
  // failed.
  void CountError() { errors_.fetch_add(1); }

 private:
  explicit TX11Connection(Display* display) : display_(display) {}
  static void OnLost(Display* display, void* self);

  Display* display_;
  std::atomic<int> errors_{0};
  std::atomic<bool> lost_{false};
};

}  // namespace corvane::platform
