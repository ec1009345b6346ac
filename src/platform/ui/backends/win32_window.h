// TWin32Window: the Win32 window backend. The form becomes a child window of
// the shell's window (the parent handle is an HWND), of the form's client
// size at the form's position; the handle the shell receives is the child's
// HWND. The window lives on the shell's message loop: the thread that makes
// it (the shell's window thread, which calls DelphiCreateEditor) owns it and
// becomes the form's window thread, and every message reaches the form on
// that thread. Work handed to the form from other threads (a parameter set
// by the host on another thread, a connection) is queued by the form and
// posted to the window as a message, so it runs on the window's thread the
// next time the shell dispatches messages.
//
// Painting: after the queued work and after each piece of pointer input the
// form repaints what is invalid, and its damaged rectangles are converted
// into a 32-bit DIB section (the form's 0x00BBGGRR colours become the DIB's
// 0x00RRGGBB) and invalidated in the window; WM_PAINT copies the update
// region from the DIB section (and WM_PRINTCLIENT the whole client area).
//
// Pointer: a button press captures the pointer (SetCapture) until the last
// button is released (ReleaseCapture); losing the capture to another window
// while a button is held (WM_CAPTURECHANGED) ends the gesture as the
// surface's ReleaseCapture does (a knob being dragged takes its value as on
// a release).
//
// The window class is registered when the first window is made and
// unregistered when the last one is gone, so nothing of it outlives the
// windows (a library unloaded afterwards leaves no class behind).
//
// Threads: Create and Start on the thread that makes the window (which owns
// it from then on); the handlers and the TWindowBackend notifications on
// that thread; Stop on any thread: the window is always destroyed by its own
// thread (Stop called elsewhere sends it the request and waits, so that
// thread must be dispatching messages). A parent destroyed first takes the
// child with it; the form then keeps running its queued tasks whenever its
// window thread calls into it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/ui/widgets/window_backend.h"

namespace corvane::platform {

class TWin32Window : public TWindowBackend {
 public:
  // The window factory (WindowBackendFactory): a child of the window
  // `parent`, or null when `parent` is not a window or the window cannot be
  // made.
  static std::unique_ptr<TWindowBackend> Create(TForm& form, std::intptr_t parent);
  ~TWin32Window() override;
  TWin32Window(const TWin32Window&) = delete;
  TWin32Window& operator=(const TWin32Window&) = delete;

  std::intptr_t Handle() override { return handle_; }
  void VisibleChanged(bool visible) override;
  void EnabledChanged(bool enabled) override;
  void PositionChanged(int left, int top) override;
  void Start() override;
  void Stop() override;

  // One message of the window (an HWND), from its window procedure.
  // Window thread.
  std::intptr_t OnMessage(void* hwnd, unsigned message, std::uintptr_t wParam,
                          std::intptr_t lParam);

 private:
  explicit TWin32Window(TForm& form);
  bool MakeWindow(void* parent);
  void ReleaseDrawing();
  // Repaints what is invalid, copies the damage into the DIB section and
  // invalidates it in the window.
  void Sync();
  void CopyToDib(int left, int top, int right, int bottom);
  void Pointer(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
  void Wake();
  bool Live() const;

  TForm& form_;
  std::atomic<void*> window_{nullptr};  // HWND; null once destroyed
  std::intptr_t handle_ = 0;            // the HWND as the shell received it
  unsigned long threadId_ = 0;          // the window's thread
  void* memoryDc_ = nullptr;            // HDC holding the DIB section
  void* dib_ = nullptr;                 // HBITMAP
  void* previousBitmap_ = nullptr;      // HGDIOBJ
  std::uint32_t* dibPixels_ = nullptr;  // top-down, 0x00RRGGBB
  bool classHeld_ = false;
  unsigned buttons_ = 0;  // TShiftState bits of the buttons held
  int lastX_ = 0;
  int lastY_ = 0;
  std::atomic<bool> wakePosted_{false};
};

// Installs TWin32Window::Create as the factory for native parent windows.
// Any thread; safe at library load (it only stores the factory).
void InstallWin32WindowBackend();

// Reads the screen's logical resolution (LOGPIXELSY) into
// SetScreenPixelsPerInch, for the face rule of the editor's fonts. Not at
// library load (no window-system call under the loader's lock): the editor
// factory calls it before it makes an editor.
void ReadScreenPixelsPerInch();

}  // namespace corvane::platform
