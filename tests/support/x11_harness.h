// What the tests of the editor in a real X11 window share: a private Xvfb
// server per test program, a connection of the test's own (the shell's
// side) that makes parent windows, reads back what a window shows and sends
// real pointer input through the XTEST extension, where the editor's
// controls are, and the headless picture of an editor holding given values
// to compare the window with.
//
// Threads: StartPrivateServer, Geometry and HeadlessPicture on the test's
// main thread; an XClient on the thread that made it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "corvane/CorvaneX20.h"
#include "params/parameters.h"
#include "platform/ui/raster/colour.h"

typedef struct _XDisplay Display;

namespace corvane::x11test {

using Pixels = std::vector<std::uint32_t>;  // TColor (0x00BBGGRR), row by row
using Values = std::array<float, kParameterCount>;
using XWindow = unsigned long;

inline constexpr int kEditorWidth = 783;
inline constexpr int kEditorHeight = 289;

// Starts this program's own X server once (Xvfb, on a display number it
// picks itself) and points DISPLAY at it; it ends with the program. False,
// with the reason, when none can be started.
bool StartPrivateServer(std::string& why);
// Ends the server now (the editor must survive its display going away).
void KillPrivateServer();

class XClient {
 public:
  // Opens $DISPLAY; Get() is null when that fails.
  XClient();
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  Display* Get() const { return display_; }
  // A top-level window at x, y of the given size, mapped and viewable.
  XWindow MakeWindow(int x, int y, int width, int height);
  void Destroy(XWindow window);
  // What the window shows; empty when it cannot be read.
  Pixels Grab(XWindow window, int width, int height);
  // Fills a rectangle of the window with one colour, behind its owner's back.
  void Scribble(XWindow window, int x, int y, int width, int height);
  // Asks the server to send the window an expose event for all of it.
  void SendExpose(XWindow window);
  bool Exists(XWindow window);
  XWindow ParentOf(XWindow window);
  // x, y, width, height and whether it is mapped.
  struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool viewable = false;
  };
  Geometry GeometryOf(XWindow window);
  // The first top-level window with this title, or 0.
  XWindow FindTopLevel(const std::string& title);
  // The first viewable window of this size anywhere below the root, or 0.
  XWindow FindBySize(int width, int height);
  // The first child of a window, or 0.
  XWindow FirstChild(XWindow window);
  // The size limits a window gives the window manager (0 for none).
  struct SizeLimits {
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
  };
  SizeLimits SizeLimitsOf(XWindow window);
  // Whether the window takes the window manager's close (WM_DELETE_WINDOW),
  // and that close, sent as a window manager sends it.
  bool TakesDeleteWindow(XWindow window);
  void CloseAsWindowManager(XWindow window);
  // Real pointer input through the server: the pointer moves to x, y of the
  // window (which may lie outside it), a button goes down or up.
  void MoveTo(XWindow window, int x, int y);
  void Button(int button, bool down);
  // Waits for the server; returns the errors its requests caused since the
  // last call.
  int Sync();

 private:
  Display* display_ = nullptr;
};

// Polls the condition every few milliseconds for up to `seconds`.
bool WaitUntil(const std::function<bool()>& condition, double seconds = 5.0);

// The point of a control of the editor (a knob's centre, the middle of
// anything else), in the editor's coordinates, from an editor built in this
// process from the same layout.
platform::TPoint ControlCentre(const char* name);
// Pixels that differ between two pictures of the editor, leaving out each
// knob's shimmer square (its frame is picked by the process-wide
// generator, so two editors of the same values may show different ones).
int DifferencesOutsideShimmer(const Pixels& a, const Pixels& b);
// Pixels that differ inside a rectangle.
int DifferencesIn(const Pixels& a, const Pixels& b, const platform::TRect& area);
platform::TRect ControlBounds(const char* name);

// The headless editor's picture for an effect holding `values`, made
// through the exports on the calling thread.
Pixels HeadlessPicture(const Values& values);
// The sixteen values an effect holds.
Values ValuesOf(CorvaneEffect effect);
// Saves a picture of the editor's size as a PNG in the test's temporary
// folder; returns its path.
std::string SavePicture(const Pixels& pixels, const std::string& name);

// The number of threads of this process (a sanitizer's own helper thread
// is there from the first call on).
int ThreadCount();

}  // namespace corvane::x11test
