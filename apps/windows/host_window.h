// HostWindow: the shell's side of the editor, a top-level window standing
// in for the property page into which the editor is placed, with the
// message loop that the editor's child window lives on, and the window
// pictures the checks compare.
//
// Threads: every member on the thread that made the window (the program's
// main thread), which must pump its messages.
#pragma once

#include <cstdint>
#include <vector>

namespace corvane::host {

// The pixels of a window's client area, top row first, 0x00RRGGBB.
struct WindowPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  // Pixels that differ from `other` inside the rectangle.
  int DifferingIn(const WindowPicture& other, int left, int top, int right, int bottom) const;
};

class HostWindow {
 public:
  // A visible top-level window whose client area is width x height; Handle()
  // is null when no window could be made.
  HostWindow(int width, int height);
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  void* Handle() const { return window_; }

  // Dispatches this thread's messages for at least `milliseconds`, and
  // then until none is waiting.
  static void Pump(int milliseconds);
  // What the window `window` (an HWND) shows in its client area now, read
  // back from its device context.
  static WindowPicture Capture(void* window);

 private:
  void* window_ = nullptr;
};

}  // namespace corvane::host
