/*
 * Opens a fixed-size top-level window on a connection of its own and reports when it should close.
 * Open sets the title as both WM_NAME and UTF-8 _NET_WM_NAME, sets the class hint and equal
 * minimum and maximum sizes, and registers WM_DELETE_WINDOW; it then selects structure events and
 * maps the window. Closed drains the pending events and latches closed on the delete message or on
 * DestroyNotify; gone records the destruction so the destructor skips XDestroyWindow.
 */
#include "platform/ui/backends/x11_toplevel.h"

#include <cstdlib>

#include "platform/ui/backends/x11_display.h"

// Xlib last: its macros (None, Status, True, ...) must not meet our headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace corvane::platform {

struct TX11TopLevel::TState {
  // The connection of the library's backend: errors on it (a request on a
  // window somebody else destroyed) are counted, never fatal.
  std::unique_ptr<TX11Connection> connection;
  Display* display = nullptr;
  Window window = 0;
  Atom deleteWindow = 0;
  // Once set, closed and gone stay set.
  bool closed = false;
  bool gone = false;
};

std::unique_ptr<TX11TopLevel> TX11TopLevel::Open(const std::string& title, int width, int height,
                                                 std::string* why) {
  auto state = std::make_unique<TState>();
  state->connection = TX11Connection::Open();
  if (!state->connection) {
    // The reason quotes $DISPLAY, or says "not set" when it is unset or empty.
    if (why != nullptr) {
      const char* name = std::getenv("DISPLAY");
      *why = std::string("there is no X display to open a window on (DISPLAY is ") +
             (name != nullptr && *name != '\0' ? std::string("\"") + name + "\""
                                               : std::string("not set")) +
             ")";
    }
    return nullptr;
  }
  state->display = state->connection->Get();
  Display* display = state->display;
  const int screen = DefaultScreen(display);
  state->window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0,
                                      static_cast<unsigned>(width), static_cast<unsigned>(height),
                                      0, BlackPixel(display, screen), BlackPixel(display, screen));
  XStoreName(display, state->window, title.c_str());
  // The title's bytes go out unchanged as format-8 UTF8_STRING data of title.size() bytes.
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  XChangeProperty(display, state->window, XInternAtom(display, "_NET_WM_NAME", False), utf8, 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                  static_cast<int>(title.size()));
  XClassHint classHint;
  classHint.res_name = const_cast<char*>("corvane");
  classHint.res_class = const_cast<char*>("Corvane");
  XSetClassHint(display, state->window, &classHint);
  // Not resizable: the smallest and the largest size are the same.
  XSizeHints* size = XAllocSizeHints();
  size->flags = PSize | PMinSize | PMaxSize;
  size->width = size->min_width = size->max_width = width;
  size->height = size->min_height = size->max_height = height;
  XSetWMNormalHints(display, state->window, size);
  XFree(size);
  state->deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  // With the protocol registered, the window manager's close arrives as a ClientMessage that
  // Closed recognises.
  XSetWMProtocols(display, state->window, &state->deleteWindow, 1);
  // StructureNotifyMask is what delivers the DestroyNotify that Closed watches for.
  XSelectInput(display, state->window, StructureNotifyMask);
  XMapWindow(display, state->window);
  // Another connection (the editor's) must find the window.
  XSync(display, False);
  return std::unique_ptr<TX11TopLevel>(new TX11TopLevel(std::move(state)));
}

TX11TopLevel::TX11TopLevel(std::unique_ptr<TState> state) : state_(std::move(state)) {}

TX11TopLevel::~TX11TopLevel() {
  // When the window is gone or the connection broke, no request is sent; the connection's
  // destructor still closes it.
  if (!state_->gone && !state_->connection->Lost()) XDestroyWindow(state_->display, state_->window);
}

std::intptr_t TX11TopLevel::Handle() const { return static_cast<std::intptr_t>(state_->window); }

int TX11TopLevel::Descriptor() const { return state_->connection->Descriptor(); }

bool TX11TopLevel::Closed() {
  // A broken connection counts as closed without reading, since no event can arrive on it.
  if (state_->connection->Lost()) return true;
  // Every pending event is consumed, so one call handles all that arrived without blocking.
  while (XPending(state_->display) > 0) {
    XEvent event;
    XNextEvent(state_->display, &event);
    if (event.type == ClientMessage && event.xclient.window == state_->window &&
        static_cast<Atom>(event.xclient.data.l[0]) == state_->deleteWindow) {
      state_->closed = true;
    } else if (event.type == DestroyNotify && event.xdestroywindow.window == state_->window) {
      // A destroyed window is both closed and gone.
      state_->closed = state_->gone = true;
    }
  }
  return state_->closed;
}

}  // namespace corvane::platform
