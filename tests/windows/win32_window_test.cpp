// The Win32 window backend with a form of its own (no editor): a child
// window of the parent handle, at the form's place and size, showing the
// form's colours in the right channel order; pointer capture from press to
// release, and a lost capture ending the gesture; work from other threads
// run on the window's thread when it dispatches messages; the window
// destroyed on its own thread; the window class registered only while
// windows exist; the screen's real resolution.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/ui/raster/font.h"
#include "platform/ui/widgets/form.h"
#include "platform/ui/widgets/graphic_control.h"
#include "platform/ui/backends/win32_window.h"

using namespace corvane::platform;

namespace {

constexpr TColor kFormColour = 0x336699;   // red 0x99, green 0x66, blue 0x33
constexpr TColor kProbeColour = 0x0000FF;  // pure red

// A control that paints one colour and records what reaches it.
class ProbeControl : public TGraphicControl {
 public:
  explicit ProbeControl(TSurface* parent) : TGraphicControl(nullptr) {
    SetParent(parent);
    SetBounds(10, 10, 40, 30);
  }
  void Paint() override {
    Canvas().Brush().color = kProbeColour;
    Canvas().FillRect({0, 0, Width(), Height()});
  }
  void MouseDown(TMouseButton, TShiftState shift, int, int) override {
    ++downs;
    lastShift = shift;
  }
  void MouseMove(TShiftState, int x, int y) override {
    ++moves;
    lastX = x;
    lastY = y;
  }
  void MouseUp(TMouseButton, TShiftState shift, int, int) override {
    ++ups;
    lastShift = shift;
  }
  void CaptureLost() override { ++captureLost; }

  int downs = 0, moves = 0, ups = 0, captureLost = 0, lastX = 0, lastY = 0;
  TShiftState lastShift = 0;
};

LRESULT CALLBACK ParentProcedure(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return DefWindowProcW(w, m, wp, lp);
}

void Pump(int milliseconds) {
  const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
  for (;;) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    const ULONGLONG now = GetTickCount64();
    if (now >= until) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(until - now), QS_ALLINPUT);
  }
}

// Pumps until `done` or five seconds have passed.
bool PumpUntil(const std::atomic<bool>& done) {
  for (int i = 0; i < 500 && !done.load(); ++i) Pump(10);
  return done.load();
}

bool ClassRegistered() {
  WNDCLASSEXW info{};
  info.cbSize = sizeof info;
  return GetClassInfoExW(GetModuleHandleW(nullptr), L"CorvaneEditorWindow", &info) != 0;
}

class Win32Window : public ::testing::Test {
 protected:
  // One top-level window for the suite (wine takes seconds to take one
  // down without a window manager); each test's parent is a child of it.
  static void SetUpTestSuite() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &ParentProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"CorvaneTestParent";
    RegisterClassExW(&windowClass);
    topLevel_ =
        CreateWindowExW(0, L"CorvaneTestParent", L"shell", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                        50, 50, 320, 270, nullptr, nullptr, windowClass.hInstance, nullptr);
  }
  static void TearDownTestSuite() {
    if (topLevel_ != nullptr) DestroyWindow(topLevel_);
    topLevel_ = nullptr;
  }

  void SetUp() override {
    InstallWin32WindowBackend();
    ASSERT_NE(topLevel_, nullptr);
    parent_ =
        CreateWindowExW(0, L"CorvaneTestParent", L"page", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                        10, 10, 300, 250, topLevel_, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(parent_, nullptr);
    form_ = std::make_unique<TForm>(120, 90);
    form_->SetColor(kFormColour);
    probe_ = new ProbeControl(form_.get());
    ASSERT_TRUE(form_->SetParentWindow(reinterpret_cast<std::intptr_t>(parent_)));
    child_ = reinterpret_cast<HWND>(form_->WindowHandle());
    Pump(100);
  }
  void TearDown() override {
    if (form_) form_->ReleaseWindow();
    delete probe_;
    form_.reset();
    if (IsWindow(parent_)) DestroyWindow(parent_);
    Pump(20);
  }
  LRESULT Mouse(UINT message, WPARAM buttons, int x, int y) {
    const LRESULT r = SendMessageW(child_, message, buttons, MAKELPARAM(x, y));
    Pump(20);
    return r;
  }

  static inline HWND topLevel_ = nullptr;
  HWND parent_ = nullptr;
  HWND child_ = nullptr;
  std::unique_ptr<TForm> form_;
  ProbeControl* probe_ = nullptr;
};

}  // namespace

TEST_F(Win32Window, IsAChildOfTheParentAtTheFormsPlaceAndSize) {
  ASSERT_TRUE(IsWindow(child_));
  EXPECT_EQ(GetParent(child_), parent_);
  EXPECT_NE(GetWindowLongW(child_, GWL_STYLE) & WS_CHILD, 0);
  RECT client{};
  GetClientRect(child_, &client);
  EXPECT_EQ(client.right, 120);
  EXPECT_EQ(client.bottom, 90);

  form_->SetPosition(5, 7);
  POINT origin{0, 0};
  MapWindowPoints(child_, parent_, &origin, 1);
  EXPECT_EQ(origin.x, 5);
  EXPECT_EQ(origin.y, 7);
  form_->SetVisible(false);
  EXPECT_FALSE(IsWindowVisible(child_));
  form_->SetVisible(true);
  EXPECT_TRUE(IsWindowVisible(child_));
  form_->SetEnabled(false);
  EXPECT_FALSE(IsWindowEnabled(child_));
  form_->SetEnabled(true);
  EXPECT_TRUE(IsWindowEnabled(child_));
}

TEST_F(Win32Window, AParentThatIsNoWindowMakesNoWindow) {
  TForm other(10, 10);
  EXPECT_FALSE(other.SetParentWindow(0x7FFF0010));
  EXPECT_EQ(other.Backend(), nullptr);
}

TEST_F(Win32Window, ShowsTheFormsColoursInTheirChannels) {
  // GetPixel answers in the same 0x00BBGGRR order as the form's colours.
  HDC dc = GetDC(child_);
  EXPECT_EQ(GetPixel(dc, 80, 70), static_cast<COLORREF>(kFormColour));
  EXPECT_EQ(GetPixel(dc, 20, 20), static_cast<COLORREF>(kProbeColour));
  ReleaseDC(child_, dc);
}

TEST_F(Win32Window, APressCapturesThePointerUntilTheRelease) {
  Mouse(WM_LBUTTONDOWN, MK_LBUTTON, 20, 20);
  EXPECT_EQ(probe_->downs, 1);
  EXPECT_NE(probe_->lastShift & ssLeft, 0u);
  EXPECT_EQ(GetCapture(), child_);
  // Dragged far outside the control and the window: still the probe's.
  Mouse(WM_MOUSEMOVE, MK_LBUTTON, -20, 300);
  EXPECT_EQ(probe_->lastX, -30);
  EXPECT_EQ(probe_->lastY, 290);
  Mouse(WM_LBUTTONUP, 0, -20, 300);
  EXPECT_EQ(probe_->ups, 1);
  EXPECT_EQ(probe_->lastShift & ssLeft, 0u);
  EXPECT_NE(GetCapture(), child_);
  EXPECT_EQ(probe_->captureLost, 0);
}

TEST_F(Win32Window, LosingTheCaptureEndsTheGesture) {
  Mouse(WM_LBUTTONDOWN, MK_LBUTTON, 20, 20);
  ASSERT_EQ(GetCapture(), child_);
  SetCapture(parent_);
  Pump(20);
  EXPECT_EQ(probe_->captureLost, 1);
  ReleaseCapture();
  // The release of that press no longer reaches the control.
  Mouse(WM_LBUTTONUP, 0, 20, 20);
  EXPECT_EQ(probe_->ups, 0);
  const int moves = probe_->moves;
  Mouse(WM_MOUSEMOVE, 0, 200, 20);  // outside the probe: nothing captured it
  EXPECT_EQ(probe_->moves, moves);
}

TEST_F(Win32Window, WorkFromAnotherThreadRunsOnTheWindowThreadWhenItDispatches) {
  std::atomic<bool> ran{false};
  std::thread::id ranOn;
  std::thread other([&] {
    form_->Post([&] {
      ranOn = std::this_thread::get_id();
      ran = true;
    });
  });
  other.join();
  EXPECT_FALSE(ran.load()) << "the task ran before the window's thread dispatched";
  ASSERT_TRUE(PumpUntil(ran));
  EXPECT_EQ(ranOn, std::this_thread::get_id());

  // A call that waits for the window's thread returns once it dispatches.
  std::atomic<bool> hidden{false};
  std::thread hider([&] {
    form_->SetVisible(false);
    hidden = true;
  });
  EXPECT_TRUE(PumpUntil(hidden));
  hider.join();
  EXPECT_FALSE(IsWindowVisible(child_));
}

TEST_F(Win32Window, StoppedFromAnotherThreadTheWindowIsDestroyedByItsOwn) {
  std::atomic<bool> released{false};
  std::thread other([&] {
    form_->ReleaseWindow();
    released = true;
  });
  EXPECT_TRUE(PumpUntil(released));
  other.join();
  // DestroyWindow fails on any other thread: gone means the owner did it.
  EXPECT_FALSE(IsWindow(child_));
  EXPECT_EQ(form_->Backend(), nullptr);
}

TEST_F(Win32Window, AParentDestroyedFirstTakesTheWindowWithIt) {
  DestroyWindow(parent_);
  Pump(20);
  EXPECT_FALSE(IsWindow(child_));
  bool ran = false;
  form_->Post([&] { ran = true; });
  EXPECT_TRUE(ran);
  form_->ReleaseWindow();
}

TEST_F(Win32Window, TheWindowClassLivesWhileWindowsDo) {
  EXPECT_TRUE(ClassRegistered());
  TForm second(10, 10);
  ASSERT_TRUE(second.SetParentWindow(reinterpret_cast<std::intptr_t>(parent_)));
  form_->ReleaseWindow();
  EXPECT_TRUE(ClassRegistered());
  second.ReleaseWindow();
  EXPECT_FALSE(ClassRegistered());
  ASSERT_TRUE(form_->SetParentWindow(reinterpret_cast<std::intptr_t>(parent_)));
  EXPECT_TRUE(ClassRegistered());
}

TEST(ScreenResolution, IsReadFromTheScreen) {
  SetScreenPixelsPerInch(50);
  ReadScreenPixelsPerInch();
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(ScreenPixelsPerInch(), GetDeviceCaps(screen, LOGPIXELSY));
  ReleaseDC(nullptr, screen);
  SetScreenPixelsPerInch(96);
}
