/*
 * Supports X11 tests with one private Xvfb server per process at a time, kept in a static Server,
 * and XClient connections whose protocol errors are counted and whose loss is recorded.
 * StartPrivateServer launches the server once, exports DISPLAY and registers KillPrivateServer at
 * exit; XClient installs shared error handlers once and registers each display in a mutex-guarded
 * table that the handlers consult. Most XClient calls end with Sync, so their requests have
 * reached the server and their errors are counted before they return. A lazily built editor form
 * supplies control positions and shimmer squares for pixel comparisons.
 */
#include "support/x11_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "controls/rubber_knob.h"
#include "editor/corvane_edit_form.h"
#include "platform/ui/raster/bitmap.h"
#include "platform/ui/raster/png_file.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

extern char** environ;

namespace corvane::x11test {

namespace {

struct Server {
  // tried stays true after a failed launch, so later tests get the stored failure without
  // retrying; KillPrivateServer clears it.
  bool tried = false;
  pid_t pid = -1;
  std::string failure;
};

Server& TheServer() {
  static Server server;
  return server;
}

// Reads the display number Xvfb writes to its -displayfd once it accepts
// connections.
std::string ReadDisplayNumber(int fd) {
  std::string text;
  // Fifteen seconds at most, polling in 100 ms slices so the deadline is checked even when nothing
  // arrives.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char c = 0;
    const ssize_t n = ::read(fd, &c, 1);
    // Zero bytes means end of file: the parent's write ends are closed, so only the server could
    // have held the pipe open.
    if (n <= 0) return {};  // the server ended before it was ready
    if (c == '\n') return text;
    text += c;
  }
  return {};
}

std::string Launch(Server& s) {
  int fds[2];
  // O_CLOEXEC keeps both ends out of the spawned server; only the copy made onto descriptor 3 is
  // meant to reach it.
  if (::pipe2(fds, O_CLOEXEC) != 0) return "no pipe for the X server's display number";
  // The server writes its display number to descriptor 3.
  int writeEnd = fds[1];
  // When the write end already is descriptor 3, a dup2 onto itself may leave close-on-exec set, so
  // a copy at 10 or above is duplicated onto 3 instead.
  if (writeEnd == 3) writeEnd = ::fcntl(fds[1], F_DUPFD_CLOEXEC, 10);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, writeEnd, 3);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // -displayfd 3 lets Xvfb choose a free display and write its number to descriptor 3; -nolisten
  // tcp keeps it to local connections and -noreset keeps it running when its last client
  // disconnects.
  char* argv[] = {const_cast<char*>("Xvfb"),      const_cast<char*>("-displayfd"),
                  const_cast<char*>("3"),         const_cast<char*>("-screen"),
                  const_cast<char*>("0"),         const_cast<char*>("1024x768x24"),
                  const_cast<char*>("-nolisten"), const_cast<char*>("tcp"),
                  const_cast<char*>("-noreset"),  nullptr};
  const int spawned = ::posix_spawnp(&s.pid, "Xvfb", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (writeEnd != fds[1]) ::close(writeEnd);
  if (spawned != 0) {
    ::close(fds[0]);
    s.pid = -1;
    return "Xvfb could not be run (scripts/deps.sh installs it)";
  }
  const std::string number = ReadDisplayNumber(fds[0]);
  ::close(fds[0]);
  if (number.empty()) {
    KillPrivateServer();
    return "Xvfb started but never offered a display";
  }
  ::setenv("DISPLAY", (":" + number).c_str(), 1);
  return {};
}

// The test's own connections: their errors are counted, not fatal; errors
// on any other connection (the library's) go to the handler before ours.
struct ClientErrors {
  std::mutex lock;
  std::set<Display*> displays;
  std::set<Display*> lost;
  // Protocol errors since the last Sync, summed over all registered connections.
  int errors = 0;
  XErrorHandler previous = nullptr;
  XIOErrorHandler previousIo = nullptr;
};

ClientErrors& TheClientErrors() {
  static ClientErrors e;
  return e;
}

int OnClientError(Display* d, XErrorEvent* event) {
  // The previous handler is copied under the lock and called after it is released, so the mutex is
  // never held while that code runs.
  XErrorHandler previous = nullptr;
  {
    ClientErrors& e = TheClientErrors();
    const std::lock_guard<std::mutex> hold(e.lock);
    if (e.displays.count(d) != 0) {
      // Returning 0 lets the error pass; the test reads the count through Sync.
      ++e.errors;
      return 0;
    }
    previous = e.previous;
  }
  return previous != nullptr ? previous(d, event) : 0;
}

// A connection whose server went away is marked, not the end of the test.
void OnClientLost(Display* d, void*) {
  ClientErrors& e = TheClientErrors();
  const std::lock_guard<std::mutex> hold(e.lock);
  e.lost.insert(d);
}

int OnClientIoError(Display* d) {
  XIOErrorHandler previous = nullptr;
  {
    ClientErrors& e = TheClientErrors();
    const std::lock_guard<std::mutex> hold(e.lock);
    if (e.displays.count(d) != 0) return 0;
    previous = e.previousIo;
  }
  return previous != nullptr ? previous(d) : 0;
}

bool ClientLost(Display* d) {
  ClientErrors& e = TheClientErrors();
  const std::lock_guard<std::mutex> hold(e.lock);
  return e.lost.count(d) != 0;
}

editor::TCorvaneEditForm& LayoutEditor() {
  // Built once and never freed, so the reference stays valid for the rest of the run; Update is
  // called once before any control is measured.
  static editor::TCorvaneEditForm* form = [] {
    auto* f = new editor::TCorvaneEditForm();
    f->Update();
    return f;
  }();
  return *form;
}

std::vector<platform::TRect> ShimmerSquares() {
  std::vector<platform::TRect> squares;
  for (const auto& [name, control] : LayoutEditor().Components().components) {
    const auto* knob = dynamic_cast<const controls::TRubberKnob*>(control);
    if (knob == nullptr || knob->ShimmerCount() == 0) continue;
    const int left = knob->Left() + knob->ShimmerX();
    const int top = knob->Top() + knob->ShimmerY();
    // A 28-by-28 square at the shimmer's offset within the knob, in form coordinates; e.g. a knob
    // at (100, 40) with its shimmer at (10, 12) gives 110,52 to 138,80.
    squares.push_back({left, top, left + 28, top + 28});
  }
  return squares;
}

}  // namespace

bool StartPrivateServer(std::string& why) {
  Server& s = TheServer();
  if (!s.tried) {
    s.tried = true;
    s.failure = Launch(s);
    // Registered only after a successful launch; KillPrivateServer returns at once when the server
    // is already gone.
    if (s.failure.empty()) std::atexit(&KillPrivateServer);
  }
  why = s.failure.empty() ? std::string() : "no X server could be started: " + s.failure;
  return s.failure.empty();
}

void KillPrivateServer() {
  Server& s = TheServer();
  // pid is -1 before a launch and after a kill, so repeated calls, including the exit hook, do
  // nothing.
  if (s.pid <= 0) return;
  ::kill(s.pid, SIGTERM);
  int status = 0;
  ::waitpid(s.pid, &status, 0);
  s.pid = -1;
  s.tried = false;  // the next test starts a new one
}

XClient::XClient() {
  static std::once_flag once;
  // Xlib's error handlers are process-wide, so they are installed once, keeping the previous ones
  // for other connections.
  std::call_once(once, [] {
    ClientErrors& e = TheClientErrors();
    const std::lock_guard<std::mutex> hold(e.lock);
    e.previous = XSetErrorHandler(&OnClientError);
    e.previousIo = XSetIOErrorHandler(&OnClientIoError);
  });
  display_ = XOpenDisplay(nullptr);
  if (display_ == nullptr) return;
  XSetIOErrorExitHandler(display_, &OnClientLost, nullptr);
  ClientErrors& e = TheClientErrors();
  const std::lock_guard<std::mutex> hold(e.lock);
  e.displays.insert(display_);
}

XClient::~XClient() {
  if (display_ == nullptr) return;
  // Pending requests are flushed, and their errors counted, while the display is still registered;
  // a lost connection is not synced.
  if (!ClientLost(display_)) XSync(display_, False);
  {
    ClientErrors& e = TheClientErrors();
    const std::lock_guard<std::mutex> hold(e.lock);
    e.displays.erase(display_);
    e.lost.erase(display_);
  }
  XCloseDisplay(display_);
}

int XClient::Sync() {
  // XSync waits for the server to answer every request sent so far, so each error from them has
  // reached OnClientError.
  XSync(display_, False);
  ClientErrors& e = TheClientErrors();
  const std::lock_guard<std::mutex> hold(e.lock);
  // Returns the errors since the last Sync from all test connections together, and resets the
  // count to zero.
  return std::exchange(e.errors, 0);
}

XWindow XClient::MakeWindow(int x, int y, int width, int height) {
  const Window root = DefaultRootWindow(display_);
  const Window w = XCreateSimpleWindow(display_, root, x, y, static_cast<unsigned>(width),
                                       static_cast<unsigned>(height), 0, 0, 0x404040);
  // StructureNotify is selected before mapping so MapNotify cannot be missed; the loop discards
  // other structure events until the window is mapped.
  XSelectInput(display_, w, StructureNotifyMask);
  XMapWindow(display_, w);
  XEvent event;
  do {
    XWindowEvent(display_, w, StructureNotifyMask, &event);
  } while (event.type != MapNotify);
  Sync();
  return w;
}

void XClient::Destroy(XWindow window) {
  XDestroyWindow(display_, window);
  Sync();
}

Pixels XClient::Grab(XWindow window, int width, int height) {
  // ZPixmap with AllPlanes reads whole pixel values; an error here is counted by Sync and leaves
  // image null.
  XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  Sync();
  if (image == nullptr) return {};
  auto channel = [](unsigned long pixel, unsigned long mask) -> std::uint32_t {
    // Each mask is shifted down to its lowest set bit, so e.g. mask 0xFF0000 and pixel 0x123456
    // give 0x12.
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    return static_cast<std::uint32_t>((pixel & mask) >> shift) & 0xFF;
  };
  Pixels pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
             static_cast<std::size_t>(x)] =
          platform::MakeColour(static_cast<std::uint8_t>(channel(p, image->red_mask)),
                               static_cast<std::uint8_t>(channel(p, image->green_mask)),
                               static_cast<std::uint8_t>(channel(p, image->blue_mask)));
    }
  }
  XDestroyImage(image);
  return pixels;
}

void XClient::Scribble(XWindow window, int x, int y, int width, int height) {
  GC gc = XCreateGC(display_, window, 0, nullptr);
  XSetForeground(display_, gc, 0xFF00FF);
  XFillRectangle(display_, window, gc, x, y, static_cast<unsigned>(width),
                 static_cast<unsigned>(height));
  XFreeGC(display_, gc);
  Sync();
}

void XClient::SendExpose(XWindow window) {
  // Width and height 0 mean the whole window; exposures True makes the server send Expose events
  // for the cleared area.
  XClearArea(display_, window, 0, 0, 0, 0, True);
  Sync();
}

bool XClient::Exists(XWindow window) {
  XWindowAttributes a;
  const Status ok = XGetWindowAttributes(display_, window, &a);
  // Any error counted since the last Sync, on any test connection, also makes this false.
  return Sync() == 0 && ok != 0;
}

XWindow XClient::ParentOf(XWindow window) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display_, window, &root, &parent, &children, &count) == 0) parent = 0;
  if (children != nullptr) XFree(children);
  Sync();
  return parent;
}

XClient::Geometry XClient::GeometryOf(XWindow window) {
  XWindowAttributes a;
  Geometry g;
  if (XGetWindowAttributes(display_, window, &a) != 0) {
    g = {a.x, a.y, a.width, a.height, a.map_state == IsViewable};
  }
  Sync();
  return g;
}

XWindow XClient::FindTopLevel(const std::string& title) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  XWindow found = 0;
  if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) != 0) {
    // Only direct children of the root are searched, in stacking order from the bottom, and the
    // first exact title match wins.
    for (unsigned i = 0; i < count && found == 0; ++i) {
      char* name = nullptr;
      if (XFetchName(display_, children[i], &name) != 0 && name != nullptr) {
        if (title == name) found = children[i];
        XFree(name);
      }
    }
  }
  if (children != nullptr) XFree(children);
  Sync();
  return found;
}

XWindow XClient::FindBySize(int width, int height) {
  // Depth first from the root, viewable windows only.
  std::function<XWindow(Window)> search = [&](Window window) -> XWindow {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    XWindow found = 0;
    if (XQueryTree(display_, window, &root, &parent, &children, &count) != 0) {
      for (unsigned i = 0; i < count && found == 0; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(display_, children[i], &a) == 0) continue;
        // A viewable match is returned without searching below it; any other window is searched
        // through, so nested windows are found too.
        if (a.map_state == IsViewable && a.width == width && a.height == height) {
          found = children[i];
        } else {
          found = search(children[i]);
        }
      }
    }
    if (children != nullptr) XFree(children);
    return found;
  };
  const XWindow found = search(DefaultRootWindow(display_));
  // The count from Sync is discarded, so errors from windows that vanished during the walk do not
  // reach the next Sync.
  Sync();
  return found;
}

XWindow XClient::FirstChild(XWindow window) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  XWindow first = 0;
  if (XQueryTree(display_, window, &root, &parent, &children, &count) != 0 && count > 0)
    first = children[0];
  if (children != nullptr) XFree(children);
  Sync();
  return first;
}

XClient::SizeLimits XClient::SizeLimitsOf(XWindow window) {
  XSizeHints hints{};
  long supplied = 0;
  SizeLimits limits;
  if (XGetWMNormalHints(display_, window, &hints, &supplied) != 0) {
    if (hints.flags & PMinSize)
      limits.minWidth = hints.min_width, limits.minHeight = hints.min_height;
    if (hints.flags & PMaxSize)
      limits.maxWidth = hints.max_width, limits.maxHeight = hints.max_height;
  }
  Sync();
  return limits;
}

bool XClient::TakesDeleteWindow(XWindow window) {
  const Atom deleteWindow = XInternAtom(display_, "WM_DELETE_WINDOW", False);
  Atom* protocols = nullptr;
  int count = 0;
  bool takes = false;
  if (XGetWMProtocols(display_, window, &protocols, &count) != 0) {
    for (int i = 0; i < count; ++i) takes = takes || protocols[i] == deleteWindow;
    XFree(protocols);
  }
  Sync();
  return takes;
}

void XClient::CloseAsWindowManager(XWindow window) {
  XEvent event{};
  // The WM_DELETE_WINDOW client message a window manager sends to ask a window to close, stamped
  // CurrentTime.
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window, False, NoEventMask, &event);
  Sync();
}

void XClient::MoveTo(XWindow window, int x, int y) {
  int rootX = 0;
  int rootY = 0;
  Window child = 0;
  // XTest moves the pointer in root coordinates, so the window-relative point is translated first.
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), x, y, &rootX, &rootY,
                        &child);
  XTestFakeMotionEvent(display_, -1, rootX, rootY, CurrentTime);
  Sync();
}

void XClient::Button(int button, bool down) {
  XTestFakeButtonEvent(display_, static_cast<unsigned>(button), down ? True : False, CurrentTime);
  Sync();
}

bool WaitUntil(const std::function<bool()>& condition, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    // The condition is checked before the deadline, so one already true returns true even with a
    // zero time limit.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

platform::TPoint ControlCentre(const char* name) {
  const platform::TGraphicControl* c = LayoutEditor().FindComponent(name);
  if (c == nullptr) {
    ADD_FAILURE() << "no control " << name;
    return {};
  }
  // Knobs give their own centre point relative to their position, which may differ from the middle
  // of their bounds.
  if (const auto* knob = dynamic_cast<const controls::TRubberKnob*>(c)) {
    return {knob->Left() + knob->CentreX(), knob->Top() + knob->CentreY()};
  }
  // Halves round down: a control at left 10 with width 25 gives x 22.
  return {c->Left() + c->Width() / 2, c->Top() + c->Height() / 2};
}

platform::TRect ControlBounds(const char* name) {
  const platform::TGraphicControl* c = LayoutEditor().FindComponent(name);
  if (c == nullptr) {
    ADD_FAILURE() << "no control " << name;
    return {};
  }
  return c->BoundsRect();
}

int DifferencesIn(const Pixels& a, const Pixels& b, const platform::TRect& area) {
  // -1 marks buffers that differ in size or are not a full editor picture.
  if (a.size() != b.size() || a.size() != static_cast<std::size_t>(kEditorWidth) * kEditorHeight)
    return -1;
  int differing = 0;
  // The area is clipped to the picture, with right and bottom exclusive; e.g. left -5 to right 3
  // covers x 0 to 2.
  for (int y = std::max(area.top, 0); y < std::min(area.bottom, kEditorHeight); ++y) {
    for (int x = std::max(area.left, 0); x < std::min(area.right, kEditorWidth); ++x) {
      const std::size_t i =
          static_cast<std::size_t>(y) * kEditorWidth + static_cast<std::size_t>(x);
      if (a[i] != b[i]) ++differing;
    }
  }
  return differing;
}

int DifferencesOutsideShimmer(const Pixels& a, const Pixels& b) {
  if (a.size() != b.size() || a.size() != static_cast<std::size_t>(kEditorWidth) * kEditorHeight)
    return -1;
  static const std::vector<platform::TRect> shimmers = ShimmerSquares();
  int differing = 0;
  for (int y = 0; y < kEditorHeight; ++y) {
    for (int x = 0; x < kEditorWidth; ++x) {
      const std::size_t i =
          static_cast<std::size_t>(y) * kEditorWidth + static_cast<std::size_t>(x);
      if (a[i] == b[i]) continue;
      bool masked = false;
      for (const platform::TRect& r : shimmers) masked = masked || r.Contains(x, y);
      if (!masked) ++differing;
    }
  }
  return differing;
}

Pixels HeadlessPicture(const Values& values) {
  // Every parameter is set from values before the editor exists, so the editor connects to an
  // effect that already holds them.
  CorvaneEffect effect = DelphiCreateEffect();
  for (int i = 0; i < kParameterCount; ++i)
    DelphiSetParameter(effect, i, values[static_cast<std::size_t>(i)]);
  std::intptr_t handle = 0;
  void* object = nullptr;
  Pixels pixels;
  // With parent 0 the handle is read as a CorvaneHeadlessEditor record, whose Pixels gives width
  // times height colours.
  if (DelphiCreateEditor(0, 0, &handle, &object) == 0 && DelphiConnectEditor(effect, object) == 0) {
    auto* record = reinterpret_cast<CorvaneHeadlessEditor*>(handle);
    const std::uint32_t* p = record->Pixels(record);
    if (p != nullptr)
      pixels.assign(p, p + static_cast<std::ptrdiff_t>(record->width) * record->height);
    DelphiDestroyEditor(effect);
  }
  DelphiFreeEffect(effect);
  return pixels;
}

Values ValuesOf(CorvaneEffect effect) {
  Values v{};
  for (int i = 0; i < kParameterCount; ++i)
    v[static_cast<std::size_t>(i)] = DelphiGetParameter(effect, i);
  return v;
}

std::string SavePicture(const Pixels& pixels, const std::string& name) {
  platform::TBitmap bitmap(kEditorWidth, kEditorHeight);
  for (int y = 0; y < kEditorHeight; ++y) {
    for (int x = 0; x < kEditorWidth; ++x) {
      const std::size_t i =
          static_cast<std::size_t>(y) * kEditorWidth + static_cast<std::size_t>(x);
      if (i < pixels.size()) bitmap.SetPixel(x, y, pixels[i]);
    }
  }
  const std::string path = testing::TempDir() + name;
  platform::SavePng(bitmap, path);
  return path;
}

int ThreadCount() {
  // A sanitizer's runtime may start a helper thread of its own with the
  // first thread the program starts: that happens once, before counting.
  static const bool warmedUp = [] {
    std::thread([] {}).join();
    return true;
  }();
  (void)warmedUp;
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The count follows the 8 characters of "Threads:"; atoi skips the whitespace before it.
    if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
  }
  return -1;
}

}  // namespace corvane::x11test
