#include "platform/ui/backends/x11_window.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <bit>
#include <cstring>

#include "platform/diagnostics.h"
#include "platform/fp_mask.h"
#include "platform/ui/widgets/form.h"

// Xlib last: its macros (None, Status, True, ...) must not meet our headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace corvane::platform {

namespace {

// Input events handled in one turn of the event loop, before the queued
// tasks run and the window is painted again.
constexpr int kEventsPerTurn = 32;

// X window ids are 29-bit numbers; anything else is no window.
bool PlausibleWindowId(std::intptr_t id) { return id > 0 && id <= 0x1FFFFFFF; }

TShiftState ModifierShift(unsigned state) {
  TShiftState s = 0;
  if (state & ShiftMask) s |= ssShift;
  if (state & ControlMask) s |= ssCtrl;
  if (state & Mod1Mask) s |= ssAlt;
  if (state & Button1Mask) s |= ssLeft;
  if (state & Button2Mask) s |= ssMiddle;
  if (state & Button3Mask) s |= ssRight;
  return s;
}

// X buttons 1 to 3 are left, middle and right; the wheel (4 and up) is not
// pointer input for the controls.
bool MapButton(unsigned button, TMouseButton& b, TShiftState& bit) {
  switch (button) {
    case Button1:
      b = TMouseButton::Left;
      bit = ssLeft;
      return true;
    case Button2:
      b = TMouseButton::Middle;
      bit = ssMiddle;
      return true;
    case Button3:
      b = TMouseButton::Right;
      bit = ssRight;
      return true;
    default: return false;
  }
}

}  // namespace

void InstallX11WindowBackend() { SetWindowBackendFactory(&TX11Window::Create); }

std::unique_ptr<TWindowBackend> TX11Window::Create(TForm& form, std::intptr_t parent) {
  if (!PlausibleWindowId(parent)) return nullptr;
  std::unique_ptr<TX11Connection> connection = TX11Connection::Open();
  if (!connection) return nullptr;
  std::unique_ptr<TX11Window> window(new TX11Window(form, std::move(connection)));
  if (window->wakeRead_ < 0 || !window->MakeWindow(static_cast<unsigned long>(parent)))
    return nullptr;
  return window;
}

TX11Window::TX11Window(TForm& form, std::unique_ptr<TX11Connection> connection)
    : form_(form), connection_(std::move(connection)) {
  int fds[2];
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];
  }
}

TX11Window::~TX11Window() {
  Stop();
  if (connection_) DestroyWindow();
  if (wakeRead_ >= 0) ::close(wakeRead_);
  if (wakeWrite_ >= 0) ::close(wakeWrite_);
}

bool TX11Window::MakeWindow(unsigned long parent) {
  Display* d = connection_->Get();
  XWindowAttributes parentAttributes;
  // A parent that is not a window fails here with an error that the
  // connection counts; nothing reaches the host's handler.
  const bool isWindow = XGetWindowAttributes(d, parent, &parentAttributes) != 0;
  if (connection_->SyncErrors() != 0 || !isWindow) return false;

  // The parent's visual when it is 24-bit TrueColor, else a 24-bit
  // TrueColor visual of the same screen with a colour map of our own.
  Visual* visual = parentAttributes.visual;
  int depth = parentAttributes.depth;
  const bool parentVisualWorks = depth == 24 && visual->c_class == TrueColor;
  if (!parentVisualWorks) {
    XVisualInfo info;
    if (XMatchVisualInfo(d, XScreenNumberOfScreen(parentAttributes.screen), 24, TrueColor, &info) ==
        0) {
      return false;
    }
    visual = info.visual;
    depth = 24;
  }
  format_ = TX11PixelFormat(static_cast<std::uint32_t>(visual->red_mask),
                            static_cast<std::uint32_t>(visual->green_mask),
                            static_cast<std::uint32_t>(visual->blue_mask));
  if (!format_.Usable()) return false;

  XSetWindowAttributes attributes{};
  attributes.event_mask =
      ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | StructureNotifyMask;
  attributes.background_pixmap = None;  // the surface paints every pixel
  attributes.border_pixel = 0;
  unsigned long mask = CWEventMask | CWBackPixmap | CWBorderPixel;
  if (!parentVisualWorks) {
    colormap_ = XCreateColormap(d, parent, visual, AllocNone);
    attributes.colormap = colormap_;
    mask |= CWColormap;
  }
  window_ = XCreateWindow(d, parent, form_.Left(), form_.Top(),
                          static_cast<unsigned>(form_.ClientWidth()),
                          static_cast<unsigned>(form_.ClientHeight()), 0, depth, InputOutput,
                          visual, mask, &attributes);
  gc_ = XCreateGC(d, window_, 0, nullptr);
  image_ = XCreateImage(d, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                        static_cast<unsigned>(form_.ClientWidth()),
                        static_cast<unsigned>(form_.ClientHeight()), 32, 0);
  if (connection_->SyncErrors() != 0 || image_ == nullptr) {
    DestroyWindow();
    return false;
  }
  imageData_.assign(static_cast<std::size_t>(image_->bytes_per_line) *
                        static_cast<std::size_t>(form_.ClientHeight()),
                    0);
  image_->data = imageData_.data();
  // Whole 32-bit pixels are written in this machine's byte order; Xlib
  // swaps them on the way if the server wants the other one.
  fastImage_ = image_->bits_per_pixel == 32;
  if (fastImage_)
    image_->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;

  if (form_.Visible()) {
    XMapWindow(d, window_);
    shown_ = true;
  }
  if (connection_->SyncErrors() != 0) {
    DestroyWindow();
    return false;
  }
  return true;
}

void TX11Window::DestroyWindow() {
  Display* d = connection_->Get();
  const bool live = !connection_->Lost();
  if (image_ != nullptr) {
    image_->data = nullptr;  // ours, not Xlib's to free
    XDestroyImage(image_);
    image_ = nullptr;
  }
  // Freed also on a broken connection: the request goes nowhere, the
  // memory is ours.
  if (gc_ != nullptr) XFreeGC(d, gc_);
  gc_ = nullptr;
  if (live && window_ != 0 && !windowGone_) XDestroyWindow(d, window_);
  windowGone_ = true;
  if (live && colormap_ != 0) XFreeColormap(d, colormap_);
  colormap_ = 0;
  connection_->SyncErrors();
}

void TX11Window::Wake() {
  const char byte = 1;
  // A full pipe already wakes the thread.
  [[maybe_unused]] const ssize_t written = ::write(wakeWrite_, &byte, 1);
}

void TX11Window::Start() {
  if (thread_.joinable()) return;
  thread_ = std::thread([this] {
    adopted_.wait();
    Run();
  });
  form_.AdoptWindowThread(thread_.get_id());
  form_.SetTaskWaker([this] { Wake(); });
  adopted_.count_down();
}

void TX11Window::Stop() {
  if (!thread_.joinable()) return;
  if (thread_.get_id() == std::this_thread::get_id()) {
    ReportDiagnostic("the editor's window thread cannot stop itself");
    return;
  }
  form_.SetTaskWaker(nullptr);
  stop_.store(true);
  Wake();
  thread_.join();
}

void TX11Window::VisibleChanged(bool visible) {
  if (windowGone_ || !connection_ || connection_->Lost()) return;
  if (visible) {
    XMapWindow(connection_->Get(), window_);
  } else {
    XUnmapWindow(connection_->Get(), window_);
  }
  // The shell sees the window shown or hidden once the call returns.
  XFlush(connection_->Get());
  shown_ = visible;
}

void TX11Window::PositionChanged(int left, int top) {
  if (windowGone_ || !connection_ || connection_->Lost()) return;
  XMoveWindow(connection_->Get(), window_, left, top);
  XFlush(connection_->Get());
}

void TX11Window::Run() {
  ApplyFloatingPointMask();
  Display* d = connection_->Get();
  for (;;) {
    form_.RunPendingTasks();
    if (stop_.load()) break;
    try {
      // The pointer acts on what is shown: the picture is brought up to
      // date before a batch of input. A batch is bounded, so that however
      // fast input arrives the tasks and the painting get their turns.
      form_.Update();
      for (int budget = kEventsPerTurn; budget > 0 && !connection_->Lost() && XPending(d) > 0;
           --budget) {
        XEvent event;
        XNextEvent(d, &event);
        Dispatch(event);
      }
      Present();
    } catch (...) {
      ReportDiagnostic("the editor window failed to handle an event");
    }
    if (stop_.load()) break;
    // Flushes what Present sent; events read meanwhile are handled first.
    if (!connection_->Lost() && XEventsQueued(d, QueuedAfterFlush) > 0) continue;
    if (form_.HasPendingTasks()) continue;
    pollfd fds[2] = {{wakeRead_, POLLIN, 0}, {connection_->Descriptor(), POLLIN, 0}};
    const nfds_t count = connection_->Lost() ? 1 : 2;
    if (::poll(fds, count, -1) < 0) continue;
    if (fds[0].revents != 0) {
      char drain[64];
      while (::read(wakeRead_, drain, sizeof drain) > 0) {
      }
    }
  }
  // The window and the connection go with the thread that used them last
  // (a connection that broke is closed by the thread that saw it break):
  // nothing touches them afterwards.
  DestroyWindow();
  connection_.reset();
}

void TX11Window::Dispatch(XEvent& event) {
  if (event.xany.window != window_) return;
  switch (event.type) {
    case Expose: {
      const XExposeEvent& e = event.xexpose;
      form_.AddDamage({e.x, e.y, e.x + e.width, e.y + e.height});
      break;
    }
    case ButtonPress:
    case ButtonRelease: {
      const XButtonEvent& e = event.xbutton;
      TMouseButton button;
      TShiftState bit;
      if (!MapButton(e.button, button, bit)) break;
      // The state of an X event is the one before it: the pressed button
      // joins it, the released one leaves it.
      const TShiftState shift = ModifierShift(e.state);
      if (event.type == ButtonPress) {
        form_.PointerDown(button, shift | bit, e.x, e.y);
      } else {
        form_.PointerUp(button, shift & ~bit, e.x, e.y);
      }
      break;
    }
    case MotionNotify: {
      // Only the latest of a run of motions matters.
      Display* d = connection_->Get();
      while (XEventsQueued(d, QueuedAlready) > 0) {
        XEvent next;
        XPeekEvent(d, &next);
        if (next.type != MotionNotify || next.xany.window != window_) break;
        XNextEvent(d, &event);
      }
      const XMotionEvent& e = event.xmotion;
      form_.PointerMove(ModifierShift(e.state), e.x, e.y);
      break;
    }
    case DestroyNotify:
      if (event.xdestroywindow.window == window_) windowGone_ = true;
      break;
    default: break;
  }
}

void TX11Window::Present() {
  form_.Update();
  const std::vector<TRect> damage = form_.TakeDamage();
  if (!shown_ || windowGone_ || connection_->Lost() || damage.empty()) return;
  const TBitmap& bitmap = form_.Bitmap();
  const std::vector<TColor>& pixels = bitmap.Pixels();
  const int width = bitmap.Width();
  for (const TRect& r : damage) {
    for (int y = r.top; y < r.bottom; ++y) {
      const TColor* source = pixels.data() + static_cast<std::ptrdiff_t>(y) * width;
      if (fastImage_) {
        char* row = imageData_.data() + static_cast<std::ptrdiff_t>(y) * image_->bytes_per_line;
        for (int x = r.left; x < r.right; ++x) {
          const std::uint32_t value = format_.Convert(source[x]);
          std::memcpy(row + static_cast<std::ptrdiff_t>(x) * 4, &value, 4);
        }
      } else {
        for (int x = r.left; x < r.right; ++x) XPutPixel(image_, x, y, format_.Convert(source[x]));
      }
    }
    XPutImage(connection_->Get(), window_, gc_, image_, r.left, r.top, r.left, r.top,
              static_cast<unsigned>(r.Width()), static_cast<unsigned>(r.Height()));
  }
}

}  // namespace corvane::platform
