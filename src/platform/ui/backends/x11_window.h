// TX11Window: the X11 window backend. The form becomes a child window of
// the shell's X11 window (the parent handle is its window id), of the form's
// client size at the form's position, and the handle the shell receives is
// the child's window id. It runs its own event thread with its own display
// connection, because a plug-in cannot count on the host pumping its
// events: that thread is the form's window thread. It runs the tasks handed
// to the form (woken through a pipe polled beside the connection), turns
// expose events into damage, delivers button presses, motion and releases
// (an implicit grab keeps the pointer with the window while a button is
// held, so a drag outside it goes on and its release arrives), repaints
// what is invalid and presents only the damaged rectangles of the form's
// surface, converted to the visual's pixel format.
//
// A parent id that is not a window, a display that cannot be opened or a
// screen without a TrueColor visual make no backend (the factory returns
// null); X errors on the connection never reach the host (see
// TX11Connection). A parent destroyed under the editor, or a server that
// goes away, leaves the thread running the form's tasks without a window
// until the backend is stopped.
//
// Threads: Create and Start on the thread that owns the form (the host's);
// Stop (and destruction) on any thread but the event thread; every other
// member on the event thread, which is the form's window thread from Start
// to Stop.
#pragma once

#include <atomic>
#include <cstdint>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include "platform/ui/widgets/window_backend.h"
#include "platform/ui/backends/x11_display.h"
#include "platform/ui/backends/x11_pixel_format.h"

typedef union _XEvent XEvent;
typedef struct _XImage XImage;
typedef struct _XGC* GC;

namespace corvane::platform {

class TX11Window : public TWindowBackend {
 public:
  // The window factory (WindowBackendFactory): a child of `parent` on the
  // display $DISPLAY names, or null.
  static std::unique_ptr<TWindowBackend> Create(TForm& form, std::intptr_t parent);
  ~TX11Window() override;
  TX11Window(const TX11Window&) = delete;
  TX11Window& operator=(const TX11Window&) = delete;

  std::intptr_t Handle() override { return static_cast<std::intptr_t>(window_); }
  void VisibleChanged(bool visible) override;
  void PositionChanged(int left, int top) override;
  void Start() override;
  void Stop() override;

 private:
  TX11Window(TForm& form, std::unique_ptr<TX11Connection> connection);
  // Makes the child window, its graphics context and the image it is
  // presented through; false (with whatever was made undone) on failure.
  bool MakeWindow(unsigned long parent);
  void DestroyWindow();
  void Run();
  void Dispatch(XEvent& event);
  void Present();
  void Wake();

  TForm& form_;
  std::unique_ptr<TX11Connection> connection_;
  unsigned long window_ = 0;
  unsigned long colormap_ = 0;  // ours when the parent's visual did not do
  GC gc_ = nullptr;
  XImage* image_ = nullptr;
  std::vector<char> imageData_;
  bool fastImage_ = false;  // 32-bit pixels in this machine's byte order
  TX11PixelFormat format_{0, 0, 0};
  bool shown_ = false;
  bool windowGone_ = false;  // destroyed with its parent

  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::atomic<bool> stop_{false};
  std::latch adopted_{1};
  std::thread thread_;
};

// Installs TX11Window::Create as the factory for native parent windows.
// Any thread; at library load.
void InstallX11WindowBackend();

}  // namespace corvane::platform
