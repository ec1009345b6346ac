/*
 * Shows the effect's own editor in an X11 top-level window and waits until the user closes it or
 * presses Ctrl-C. It then either prints the edited values as process options or saves them to a
 * preset file. RunEditorWindow builds its objects in a fixed order: the display Connection, then
 * the Session holding the effect, then a TopWindow sized to the editor, into which the Session
 * opens the editor. The editor is closed explicitly before the window's scope ends. Parameter
 * values are read from the effect before and after editing to decide whether anything changed.
 */
#include "editor_window.h"

#include <poll.h>

#include <cstdio>
#include <cstdlib>

#include "cli_error.h"
#include "corvane/CorvaneX20.h"
#include "effect_session.h"
#include "interrupt.h"
#include "presets.h"

// Xlib last: its macros (None, Status, True, ...) must not meet our headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace corvane::cli {
namespace {

// This program's own window: errors on its connection (a request on a
// window somebody else destroyed) are not worth ending the session for.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

// The effect, and its editor once it is created, released in the right
// order: the editor before the window it lives in, the effect last.
class Session {
 public:
  explicit Session(const ParameterSet& parameters) {
    effect_ = DelphiCreateEffect();
    if (effect_ == nullptr) throw FileError("the effect library could not create an effect.");
    if (const ParameterInfo* refused = ApplyParameters(effect_, parameters)) {
      // The destructor never runs for a constructor that throws, so the effect must be freed here.
      DelphiFreeEffect(effect_);
      throw FileError(std::string("the effect did not take the value of ") + refused->name + ".");
    }
    // Clearing the dirty mark after the starting values are set means Dirty() later reports only
    // edits made in the editor.
    DelphiSetParamsDirty(effect_, 0);
  }
  ~Session() {
    // CloseEditor does nothing when no editor is open, so the destructor can always call it.
    CloseEditor();
    DelphiFreeEffect(effect_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  CorvaneEffect Effect() const { return effect_; }

  void OpenEditor(Window parent) {
    std::intptr_t handle = 0;
    void* object = nullptr;
    if (DelphiCreateEditor(0, static_cast<std::intptr_t>(parent), &handle, &object) != 0) {
      throw FileError("the effect library could not show its editor in a window on this display.");
    }
    // If connecting fails, editorOpen_ stays false and CloseEditor will not destroy the editor.
    if (DelphiConnectEditor(effect_, object) != 0) throw FileError("the effect library refused its own editor.");
    editorOpen_ = true;
    DelphiFocusEditor(effect_);
  }
  void CloseEditor() {
    if (editorOpen_) DelphiDestroyEditor(effect_);
    editorOpen_ = false;
  }

  ParameterSet Values() const {
    ParameterSet set;
    for (std::int32_t i = 0; i < kParameterCount; ++i) set.values[i] = DelphiGetParameter(effect_, i);
    return set;
  }
  bool Dirty() const { return DelphiGetParamsDirty(effect_) != 0; }

 private:
  CorvaneEffect effect_ = nullptr;
  bool editorOpen_ = false;
};

class TopWindow {
 public:
  TopWindow(Display* display, int width, int height) : display_(display) {
    const int screen = DefaultScreen(display);
    window_ = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), 0, BlackPixel(display, screen),
                                  BlackPixel(display, screen));
    XStoreName(display, window_, "Corvane");
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const unsigned char title[] = "Corvane";
    // The _NET_WM_NAME title is UTF-8, and sizeof title - 1 leaves out the terminating zero.
    XChangeProperty(display, window_, XInternAtom(display, "_NET_WM_NAME", False), utf8, 8, PropModeReplace, title,
                    sizeof title - 1);
    XClassHint classHint;
    classHint.res_name = const_cast<char*>("corvane");
    classHint.res_class = const_cast<char*>("Corvane");
    XSetClassHint(display, window_, &classHint);
    // Not resizable: the smallest and the largest size are the editor's.
    XSizeHints* size = XAllocSizeHints();
    size->flags = PSize | PMinSize | PMaxSize;
    size->width = size->min_width = size->max_width = width;
    size->height = size->min_height = size->max_height = height;
    XSetWMNormalHints(display, window_, size);
    XFree(size);
    deleteWindow_ = XInternAtom(display, "WM_DELETE_WINDOW", False);
    // Registering WM_DELETE_WINDOW makes the window manager send a ClientMessage when the user
    // closes the window, instead of dropping the connection.
    XSetWMProtocols(display, window_, &deleteWindow_, 1);
    // StructureNotifyMask is what delivers the DestroyNotify event that Closed() watches for.
    XSelectInput(display, window_, StructureNotifyMask);
    XMapWindow(display, window_);
    // The library's own connection must find the window.
    XSync(display, False);
  }
  ~TopWindow() {
    // gone_ is set once the server has already destroyed the window, so it is not destroyed a
    // second time.
    if (!gone_) XDestroyWindow(display_, window_);
    XSync(display_, False);
  }
  TopWindow(const TopWindow&) = delete;
  TopWindow& operator=(const TopWindow&) = delete;

  Window Get() const { return window_; }

  // Handles the events that arrived; true once the window is closed.
  bool Closed() {
    // Every pending event is drained before returning, so a single call sees both a close request
    // and a destroy.
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == ClientMessage && event.xclient.window == window_ &&
          static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow_) {
        closed_ = true;
      } else if (event.type == DestroyNotify && event.xdestroywindow.window == window_) {
        closed_ = gone_ = true;
      }
    }
    return closed_;
  }

 private:
  Display* display_;
  Window window_ = 0;
  Atom deleteWindow_ = 0;
  bool closed_ = false;
  bool gone_ = false;
};

class Connection {
 public:
  Connection() {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) {
      const char* name = std::getenv("DISPLAY");
      throw FileError(std::string("there is no X display to open the editor window on (DISPLAY is ") +
                      (name != nullptr && *name != '\0' ? std::string("\"") + name + "\"" : std::string("not set")) +
                      "); run it on a desktop or under xvfb-run, or use --png FILE or --json.");
    }
    // Errors are ignored for the whole process from here on, so a request on a window destroyed
    // elsewhere does not end the program.
    XSetErrorHandler(&IgnoreError);
  }
  ~Connection() { XCloseDisplay(display_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  Display* Get() const { return display_; }

 private:
  Display* display_ = nullptr;
};

// Waits for the window to be closed or for Ctrl-C.
void WaitForClose(Display* display, TopWindow& window) {
  while (!window.Closed() && !InterruptRequested()) {
    // poll waits on the X connection's socket with a 100 ms timeout, so Ctrl-C is noticed within
    // about a tenth of a second even when no events arrive.
    pollfd p{ConnectionNumber(display), POLLIN, 0};
    ::poll(&p, 1, 100);
  }
}

std::string ValueText(const UnitOption& o, float raw, bool isolate) {
  const ParameterInfo& p = kParameters[o.index];
  switch (o.kind) {
    case UnitKind::kMode: return SwitchOn(raw) ? "isolate" : "remove";
    case UnitKind::kOnOff: return SwitchOn(raw) ? "on" : "off";
    case UnitKind::kNumberOrOff:
      // A raw value of 1 or more prints as off. Below that, the value falls through and prints as
      // a number.
      if (raw >= 1.0f) return "off";
      [[fallthrough]];
    case UnitKind::kNumber: {
      char text[32];
      // + 0.0 writes the -0 of a Remove node amplitude as 0.
      std::snprintf(text, sizeof text, "%.6g", p.toEngine(raw, isolate) + 0.0);
      return text;
    }
  }
  return {};
}

}  // namespace

std::string ProcessOptionsText(const ParameterSet& set) {
  std::string text;
  for (const UnitOption& o : UnitOptions()) {
    if (!text.empty()) text += ' ';
    // Each unit option adds one "--flag value" pair, joined by single spaces, ready to paste into
    // a process command.
    text += std::string("--") + o.flag + " " + ValueText(o, set.values[o.index], set.Isolate());
  }
  return text;
}

int RunEditorWindow(const EditorWindowRequest& request) {
  Connection connection;
  InstallInterruptHandlers();
  Session session(request.parameters);
  // opened is read before the editor exists and serves as the baseline for the changed check.
  const ParameterSet opened = session.Values();
  std::int32_t width = 0;
  std::int32_t height = 0;
  // The size is asked for before the window is created, because the window is fixed to exactly
  // this size.
  if (DelphiGetEditorSize(&width, &height) != 0) throw FileError("the effect library has no editor to show.");
  {
    TopWindow window(connection.Get(), width, height);
    session.OpenEditor(window.Get());
    WaitForClose(connection.Get(), window);
    // The editor goes before the window it lives in.
    session.CloseEditor();
  }
  const ParameterSet closed = session.Values();
  // Both tests must pass. A dirty mark with values equal to the start, such as a knob moved and
  // then moved back, counts as unchanged.
  const bool changed = session.Dirty() && closed.values != opened.values;
  // With no preset path, the values are printed whether or not anything changed.
  if (request.presetPath.empty()) {
    std::printf("%s\n", ProcessOptionsText(closed).c_str());
    return kExitOk;
  }
  if (!changed) {
    std::fprintf(stderr, "corvane: nothing was changed; %s is left as it was.\n", request.presetPath.c_str());
    return kExitOk;
  }
  SavePreset(request.presetPath, closed, true);
  std::fprintf(stderr, "corvane: wrote the new values to %s.\n", request.presetPath.c_str());
  return kExitOk;
}

}  // namespace corvane::cli
