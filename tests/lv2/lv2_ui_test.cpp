// The plug-in's UI in a real X11 window, loaded as a host loads it: its
// descriptor from the bundle, the host's parent window, a recording write
// function, port events, real pointer input, the idle callback. And jalv,
// a real host, embedding it.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lv2/ui/ui.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "params/parameters.h"
#include "support/private_x_server_test.h"
#include "support/x11_harness.h"

using namespace corvane;
using namespace corvane::x11test;

namespace {

constexpr std::uint32_t kFirstControl = 4;

struct Written {
  std::uint32_t port;
  float value;
};

class Lv2Ui : public PrivateXServerTest {
 protected:
  void SetUp() override {
    PrivateXServerTest::SetUp();
    if (NotReady()) return;
    parent = shell->MakeWindow(50, 300, 800, 300);
    library = dlopen((std::string(CORVANE_LV2_DIR) + "/corvane.lv2/corvane_ui.so").c_str(),
                     RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto get =
        reinterpret_cast<const LV2UI_Descriptor* (*)(uint32_t)>(dlsym(library, "lv2ui_descriptor"));
    ASSERT_NE(get, nullptr);
    descriptor = get(0);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_STREQ(descriptor->URI, "urn:corvane:plugins:vocal-remover#ui");
    gtk3 = get(1);
    ASSERT_NE(gtk3, nullptr);
    EXPECT_STREQ(gtk3->URI, "urn:corvane:plugins:vocal-remover#gtk3-ui");
    EXPECT_EQ(get(2), nullptr);
  }
  const LV2UI_Descriptor* gtk3 = nullptr;
  void TearDown() override {
    if (ui != nullptr) descriptor->cleanup(ui);
    if (library != nullptr) dlclose(library);
  }

  void Instantiate() {
    parentFeature = {LV2_UI__parent, reinterpret_cast<void*>(parent)};
    resize = {this, [](LV2UI_Feature_Handle self, int w, int h) {
                static_cast<Lv2Ui*>(self)->sizes.push_back({w, h});
                return 0;
              }};
    resizeFeature = {LV2_UI__resize, &resize};
    const LV2_Feature* features[] = {&parentFeature, &resizeFeature, nullptr};
    ui = descriptor->instantiate(
        descriptor, "urn:corvane:plugins:vocal-remover", CORVANE_LV2_DIR "/corvane.lv2/",
        [](LV2UI_Controller self, uint32_t port, uint32_t size, uint32_t protocol,
           const void* buffer) {
          ASSERT_EQ(size, sizeof(float));
          ASSERT_EQ(protocol, 0u);
          static_cast<Lv2Ui*>(self)->written.push_back({port, *static_cast<const float*>(buffer)});
        },
        this, &widget, features);
    ASSERT_NE(ui, nullptr);
    window = reinterpret_cast<XWindow>(widget);
    idle =
        static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
    ASSERT_NE(idle, nullptr);
  }
  void SendPort(std::int32_t index, float value) {
    descriptor->port_event(ui, kFirstControl + static_cast<std::uint32_t>(index), sizeof(float), 0,
                           &value);
  }
  // Runs the idle callback, as a host does, until something was written.
  bool IdleUntilWritten() {
    return WaitUntil([&] {
      EXPECT_EQ(idle->idle(ui), 0);
      return !written.empty();
    });
  }
  void Drag(const char* control, int dy) {
    const platform::TPoint c = ControlCentre(control);
    shell->MoveTo(window, c.x - 25, c.y + 25);
    shell->Button(1, true);
    shell->MoveTo(window, c.x, c.y + dy);
    shell->Button(1, false);
    shell->Sync();
  }

  XWindow parent = 0, window = 0;
  void* library = nullptr;
  const LV2UI_Descriptor* descriptor = nullptr;
  const LV2UI_Idle_Interface* idle = nullptr;
  LV2UI_Handle ui = nullptr;
  LV2UI_Widget widget = nullptr;
  LV2_Feature parentFeature{}, resizeFeature{};
  LV2UI_Resize resize{};
  std::vector<std::pair<int, int>> sizes;
  std::vector<Written> written;
};

}  // namespace

TEST_F(Lv2Ui, EmbedsTheEditorAtItsFixedSize) {
  Instantiate();
  EXPECT_EQ(shell->ParentOf(window), parent);
  const XClient::Geometry g = shell->GeometryOf(window);
  EXPECT_EQ(g.x, 0);
  EXPECT_EQ(g.y, 0);
  EXPECT_EQ(g.width, kEditorWidth);
  EXPECT_EQ(g.height, kEditorHeight);
  EXPECT_TRUE(WaitUntil([&] { return shell->GeometryOf(window).viewable; }));
  EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{kEditorWidth, kEditorHeight}}));
  EXPECT_NE(descriptor->extension_data(LV2_UI__showInterface), nullptr);
}

TEST_F(Lv2Ui, PortEventsMoveTheEditorAndNothingIsWrittenBack) {
  Instantiate();
  Values values{};
  for (const TParameterInfo& p : kParameters)
    values[static_cast<std::size_t>(p.index)] = p.defaultValue;
  values[kParamGain] = 0.65f;     // +6 dB
  values[kParamTrackLow] = 0.0f;  // 65.4 Hz
  values[kParamMode] = 1.0f;      // Isolate
  SendPort(kParamGain, 6.0f);
  SendPort(kParamTrackLow, 65.4f);
  SendPort(kParamMode, 1.0f);
  const Pixels expected = HeadlessPicture(values);
  Pixels shown;
  EXPECT_TRUE(WaitUntil([&] {
    idle->idle(ui);
    shown = shell->Grab(window, kEditorWidth, kEditorHeight);
    return DifferencesOutsideShimmer(shown, expected) == 0;
  })) << "the window shows "
      << SavePicture(shown, "lv2_ui_port_events.png");
  EXPECT_TRUE(written.empty());
}

TEST_F(Lv2Ui, ADraggedKnobWritesExactlyItsPortAndTheModeButtonTheModePort) {
  Instantiate();
  ASSERT_TRUE(WaitUntil([&] { return shell->GeometryOf(window).viewable; }));
  Drag("rkBassCutoff", -30);  // released straight above the centre: mid-scale
  ASSERT_TRUE(IdleUntilWritten());
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].port, kFirstControl + kParamBassCutoff);
  EXPECT_NEAR(written[0].value, 200.0f, 0.01f);  // 50 Hz * 2^(4 * 0.5)

  written.clear();
  const platform::TPoint isolate = ControlCentre("rbModeIsolate");
  shell->MoveTo(window, isolate.x, isolate.y);
  shell->Button(1, true);
  shell->Button(1, false);
  shell->Sync();
  ASSERT_TRUE(IdleUntilWritten());
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].port, kFirstControl + kParamMode);
  EXPECT_EQ(written[0].value, 1.0f);
}

TEST_F(Lv2Ui, ClosingTheUiTakesTheWindowAway) {
  Instantiate();
  ASSERT_TRUE(WaitUntil([&] { return shell->Exists(window); }));
  descriptor->cleanup(ui);
  ui = nullptr;
  EXPECT_TRUE(WaitUntil([&] { return !shell->Exists(window); }));
  EXPECT_TRUE(shell->Exists(parent));
}

// The GTK 3 UI takes GTK from the host's process: in one without GTK (this
// test program) it makes no UI, and leaves no window or proxy behind.
TEST_F(Lv2Ui, TheGtk3UiNeedsAGtk3Host) {
  LV2UI_Widget gtkWidget = nullptr;
  const LV2_Feature* features[] = {nullptr};
  LV2UI_Handle handle = gtk3->instantiate(
      gtk3, "urn:corvane:plugins:vocal-remover", CORVANE_LV2_DIR "/corvane.lv2/",
      [](LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {}, this, &gtkWidget,
      features);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(gtkWidget, nullptr);
  EXPECT_EQ(shell->FindBySize(kEditorWidth, kEditorHeight), 0u);
}

namespace {

// A program run in the background, killed and reaped when it goes.
class Child {
 public:
  explicit Child(std::vector<std::string> argv) {
    pid_ = fork();
    if (pid_ == 0) {
      std::vector<char*> args;
      for (std::string& a : argv) args.push_back(a.data());
      args.push_back(nullptr);
      // Quiet: their output is not the test's.
      freopen("/dev/null", "w", stdout);
      freopen("/dev/null", "w", stderr);
      execvp(args[0], args.data());
      _exit(127);
    }
  }
  ~Child() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 50 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i) usleep(20000);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  bool Running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
  // Waits up to `seconds` for the program to end by itself and says how it
  // ended: "exit N", "signal N", or "still running" (then it is killed).
  std::string Ended(double seconds) {
    int status = 0;
    for (int i = 0; i < seconds * 50; ++i) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
        return "signal " + std::to_string(WTERMSIG(status));
      }
      usleep(20000);
    }
    return "still running";
  }
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

bool OnPath(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

// jalv's GTK host embeds the editor; what it shows is the headless editor
// of the same values.
TEST(Lv2UiInJalv, JalvGtkEmbedsTheEditorAsTheHeadlessOneShowsIt) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer build's plug-in loads only into programs built with the sanitizer";
#endif
  if (!OnPath("jalv.gtk3") || !OnPath("jackd"))
    GTEST_SKIP() << "jalv.gtk3 or jackd is not installed";
  std::string why;
  if (!StartPrivateServer(why)) GTEST_SKIP() << why;
  XClient shell;
  ASSERT_NE(shell.Get(), nullptr);
  const std::string server = "corvane-ui-" + std::to_string(getpid());
  setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
  setenv("LV2_PATH", CORVANE_LV2_DIR, 1);
  Child jackd({"jackd", "--no-realtime", "-d", "dummy", "-r", "48000", "-p", "512"});
  usleep(1500000);
  ASSERT_TRUE(jackd.Running()) << "jackd did not start";
  Child jalv({"jalv.gtk3", "-c", "gain_db=6", "urn:corvane:plugins:vocal-remover"});
  XWindow editor = 0;
  ASSERT_TRUE(WaitUntil(
      [&] { return (editor = shell.FindBySize(kEditorWidth, kEditorHeight)) != 0; }, 20.0))
      << "no window of the editor's size appeared";
  Values values{};
  for (const TParameterInfo& p : kParameters)
    values[static_cast<std::size_t>(p.index)] = p.defaultValue;
  values[kParamGain] = 0.65f;
  const Pixels expected = HeadlessPicture(values);
  Pixels shown;
  EXPECT_TRUE(WaitUntil(
      [&] {
        shown = shell.Grab(editor, kEditorWidth, kEditorHeight);
        return DifferencesOutsideShimmer(shown, expected) == 0;
      },
      10.0))
      << "jalv shows " << SavePicture(shown, "lv2_ui_in_jalv.png");
  EXPECT_TRUE(jalv.Running());
}

namespace {

// How a user ends jalv: the desktop's "terminate", or Quit in its File
// menu (opened with F10; Quit is the menu's last item).
enum class Ending { kTerminate, kFileMenu };

// jalv.gtk3 showing the editor, ended as a user ends it; how it ended.
std::string RunJalvWithTheEditorAndEnd(XClient& shell, Ending ending) {
  Child jalv({"jalv.gtk3", "urn:corvane:plugins:vocal-remover"});
  XWindow editor = 0;
  if (!WaitUntil([&] { return (editor = shell.FindBySize(kEditorWidth, kEditorHeight)) != 0; },
                 20.0)) {
    return "no editor shown";
  }
  usleep(300000);  // the editor painted and running, as a user would see it
  if (ending == Ending::kTerminate) {
    kill(jalv.Pid(), SIGTERM);
  } else {
    const XWindow top = shell.FindTopLevel("Corvane");
    if (top == 0) return "no jalv window";
    const std::string keys =
        "xdotool windowfocus --sync " + std::to_string(top) + " key F10 Up Return";
    if (std::system(keys.c_str()) != 0) return "xdotool failed";
  }
  return jalv.Ended(10.0);
}

}  // namespace

// A host that showed the editor ends cleanly: the library leaves
// fontconfig, FreeType and Xlib to the process when it is unloaded, while
// GTK and Pango still use them. Three runs of each ending.
TEST(Lv2UiInJalv, EndsCleanlyAfterShowingTheEditor) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer build's plug-in loads only into programs built with the sanitizer";
#endif
  if (!OnPath("jalv.gtk3") || !OnPath("jackd") || !OnPath("xdotool")) {
    GTEST_SKIP() << "jalv.gtk3, jackd or xdotool is not installed";
  }
  std::string why;
  if (!StartPrivateServer(why)) GTEST_SKIP() << why;
  XClient shell;
  ASSERT_NE(shell.Get(), nullptr);
  const std::string server = "corvane-exit-" + std::to_string(getpid());
  setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
  setenv("LV2_PATH", CORVANE_LV2_DIR, 1);
  Child jackd({"jackd", "--no-realtime", "-d", "dummy", "-r", "48000", "-p", "512"});
  usleep(1500000);
  ASSERT_TRUE(jackd.Running()) << "jackd did not start";
  for (const auto& [ending, name] :
       {std::pair{Ending::kTerminate, "SIGTERM"}, std::pair{Ending::kFileMenu, "File, Quit"}}) {
    for (int run = 1; run <= 3; ++run) {
      EXPECT_EQ(RunJalvWithTheEditorAndEnd(shell, ending), "exit 0") << name << ", run " << run;
    }
  }
}

// A host of our own that draws text with fontconfig, as a toolkit does,
// holds fonts from its caches while it shows and unloads the editor twice,
// and then goes on using fontconfig.
TEST(Lv2UiUnload, TheHostKeepsUsingFontconfigAfterUnloadingTheEditor) {
  std::string why;
  if (!StartPrivateServer(why)) GTEST_SKIP() << why;
  Child probe({CORVANE_UNLOAD_PROBE, CORVANE_LV2_DIR, "2"});
  EXPECT_EQ(probe.Ended(60.0), "exit 0");
}
