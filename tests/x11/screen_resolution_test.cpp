// The screen's resolution on X11: read from Xft.dpi when the display's
// resource database names it, else from the screen's physical size, and fed
// into the face rule of the editor's fonts (above 100 pixels per inch the
// labels and knobs are drawn in "Arial"), against Xvfb servers of known
// resolutions.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "editor/corvane_edit_form.h"
#include "platform/ui/raster/font.h"
#include "platform/ui/backends/x11_resolution.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

using namespace corvane;

namespace {

// An Xvfb of its own with the given resolution (-dpi sets the screen's
// physical size), ended with the object; DISPLAY points at it meanwhile.
// It does not reset when its last client leaves, so the resources a test
// writes stay.
class DpiServer {
 public:
  explicit DpiServer(int dpi) {
    const char* old = std::getenv("DISPLAY");
    if (old != nullptr) previous_ = old;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string dpiText = std::to_string(dpi);
    const char* argv[] = {"Xvfb",      "-displayfd",  "3",        "-screen",
                          "0",         "1024x768x24", "-dpi",     dpiText.c_str(),
                          "-nolisten", "tcp",         "-noreset", nullptr};
    const int spawned =
        ::posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
      pid_ = -1;
      ::close(fds[0]);
      return;
    }
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{fds[0], POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char c = 0;
      if (::read(fds[0], &c, 1) <= 0 || c == '\n') break;
      number += c;
    }
    ::close(fds[0]);
    if (!number.empty()) {
      ::setenv("DISPLAY", (":" + number).c_str(), 1);
      ready_ = true;
    }
  }
  ~DpiServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (previous_) {
      ::setenv("DISPLAY", previous_->c_str(), 1);
    } else {
      ::unsetenv("DISPLAY");
    }
  }
  DpiServer(const DpiServer&) = delete;
  DpiServer& operator=(const DpiServer&) = delete;
  bool Ready() const { return ready_; }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
  std::optional<std::string> previous_;
};

// Writes the resource database of the server DISPLAY names, as a desktop's
// settings daemon (or xrdb) does.
void SetResources(const std::string& text) {
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  XChangeProperty(d, RootWindow(d, 0), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(text.data()),
                  static_cast<int>(text.size()));
  XCloseDisplay(d);
}

}  // namespace

TEST(ScreenResolution, XftDpiIsReadFromTheResourceText) {
  struct Case {
    const char* resources;
    int ppi;
  };
  for (const Case& c :
       {Case{"Xft.dpi:\t96\n", 96},
        Case{"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 144},
        Case{"Xft.dpi: 120.6", 121}, Case{"Xft.dpi:\t96\nXft.dpi:\t192\n", 192},
        Case{"Xft.dpiX:\t200\n", 0}, Case{"Xft.dpi:\tlarge\n", 0}, Case{"Xft.dpi:\t96 dots\n", 0},
        Case{"Xft.dpi:\t0\n", 0}, Case{"Xft.dpi:\t-5\n", 0}, Case{"Xft.dpi:\t1e9\n", 0},
        Case{"Xft.dpi:\tnan\n", 0}, Case{"", 0}, Case{nullptr, 0}}) {
    EXPECT_EQ(platform::PixelsPerInchFromResources(c.resources), c.ppi)
        << (c.resources ? c.resources : "null");
  }
}

TEST(ScreenResolution, ThePhysicalSizeGivesPixelsPerInch) {
  struct Case {
    int pixels, millimetres, ppi;
  };
  for (const Case& c :
       {Case{768, 217, 90}, Case{768, 163, 120}, Case{1024, 260, 100}, Case{2160, 343, 160},
        Case{768, 0, 0}, Case{0, 200, 0}, Case{-768, 200, 0}, Case{768, -200, 0}}) {
    EXPECT_EQ(platform::PixelsPerInchFromScreen(c.pixels, c.millimetres), c.ppi)
        << c.pixels << " " << c.millimetres;
  }
}

// The resolution each display gives, and the face the editor's labels and
// knobs take from it. (The two faces are drawn by the same font on Linux,
// so the pictures alike do not tell; the controls' fonts do.)
TEST(ScreenResolution, TheEditorsFaceFollowsTheDisplaysResolution) {
  struct Case {
    int dpi;                // the server's -dpi
    const char* resources;  // the resource database, or null for none
    int ppi;
    const char* face;
  };
  for (const Case& c : {Case{90, nullptr, 90, "MS Sans Serif"}, Case{120, nullptr, 120, "Arial"},
                        Case{90, "Xft.antialias:\t1\nXft.dpi:\t144\n", 144, "Arial"},
                        Case{120, "Xft.dpi:\t96\n", 96, "MS Sans Serif"}}) {
    SCOPED_TRACE(testing::Message()
                 << "-dpi " << c.dpi << ", resources " << (c.resources ? c.resources : "none"));
    DpiServer server(c.dpi);
    if (!server.Ready()) GTEST_SKIP() << "Xvfb could not be started (scripts/deps.sh installs it)";
    if (c.resources != nullptr) SetResources(c.resources);
    platform::SetScreenPixelsPerInch(50);  // not what any server says
    platform::ReadScreenPixelsPerInch();
    EXPECT_EQ(platform::ScreenPixelsPerInch(), c.ppi);
    editor::TCorvaneEditForm form;
    for (const char* name : {"labVersion", "labLCDRange", "rkGain"}) {
      EXPECT_EQ(form.FindComponent(name)->Font().name, c.face) << name;
    }
  }
  // With no display there is nothing to read: the resolution stays.
  ::unsetenv("DISPLAY");
  platform::SetScreenPixelsPerInch(110);
  platform::ReadScreenPixelsPerInch();
  EXPECT_EQ(platform::ScreenPixelsPerInch(), 110);
  platform::SetScreenPixelsPerInch(96);
}
