#include "editor_session.h"

#include <windows.h>

#include <cstdio>
#include <memory>

#include "bmp_file.h"
#include "corvane_library.h"
#include "host_window.h"

namespace corvane::host {

namespace {

// Time for the window's messages to be handled after each step.
constexpr int kSettle = 150;

// A knob of the layout: its parameter and its box in the editor.
struct LayoutKnob {
  std::int32_t parameter;
  int left;
  int top;
  int CentreX() const { return left + 47; }
  int CentreY() const { return top + 42; }
};
constexpr LayoutKnob kGain{1, 23, 176};
constexpr LayoutKnob kBassCutoff{3, 199, 55};
constexpr int kKnobWidth = 94;
constexpr int kKnobHeight = 84;

// A failed check ends the program at once, with the window and the library
// as they are: nothing is torn down that might hang or crash over a broken
// editor.
void Expect(bool condition, const std::string& why) {
  if (condition) return;
  std::fprintf(stderr, "corvane-host editor: %s\n", why.c_str());
  std::fflush(stderr);
  ExitProcess(1);
}

int KnobChanges(const WindowPicture& a, const WindowPicture& b, const LayoutKnob& k) {
  return a.DifferingIn(b, k.left, k.top, k.left + kKnobWidth, k.top + kKnobHeight);
}

// Posts a mouse message to the editor at client coordinates, with the real
// pointer put at the same place first (so that any motion the window
// system reports on its own agrees with the posted one).
void PostMouse(HWND editor, UINT message, WPARAM buttons, int x, int y) {
  POINT screen{x, y};
  ClientToScreen(editor, &screen);
  SetCursorPos(screen.x, screen.y);
  PostMessageW(editor, message, buttons, MAKELPARAM(x, y));
  HostWindow::Pump(kSettle);
}

struct SetterArguments {
  const ExportTable* exports;
  CorvaneEffect effect;
  std::int32_t index;
  float value;
  std::int32_t result;
};

DWORD WINAPI SetFromAnotherThread(void* argument) {
  auto* a = static_cast<SetterArguments*>(argument);
  a->result = a->exports->SetParameter(a->effect, a->index, a->value);
  return 0;
}

struct ConnectArguments {
  const ExportTable* exports;
  CorvaneEffect effect;
  void* editor;
  std::int32_t result;
};

DWORD WINAPI ConnectFromAnotherThread(void* argument) {
  auto* a = static_cast<ConnectArguments*>(argument);
  a->result = a->exports->ConnectEditor(a->effect, a->editor);
  return 0;
}

// Runs `function` on a thread of its own and waits for it without
// dispatching this thread's messages: a call that needed the window's
// thread would not come back.
template <typename Arguments>
void OnAnotherThread(LPTHREAD_START_ROUTINE function, Arguments& arguments, const char* what) {
  HANDLE thread = CreateThread(nullptr, 0, function, &arguments, 0, nullptr);
  Expect(thread != nullptr, std::string("no thread for ") + what);
  const DWORD waited = WaitForSingleObject(thread, 5000);
  CloseHandle(thread);
  Expect(waited == WAIT_OBJECT_0 && arguments.result == 0,
         std::string(what) + " on another thread did not return");
}

enum class ConnectOn { Here, FromAnotherThread };

// Creates, connects, drives and destroys one editor in `page`. Connected
// from another thread, the editor is shown the Isolate mode first.
void DriveEditor(const ExportTable& x, HostWindow& page, const std::string& screenshot,
                 ConnectOn connect) {
  CorvaneEffect effect = x.CreateEffect();
  Expect(effect != nullptr, "DelphiCreateEffect gave no effect");
  std::int32_t width = 0;
  std::int32_t height = 0;
  Expect(x.GetEditorSize(&width, &height) == 0 && width == 783 && height == 289,
         "DelphiGetEditorSize did not give 783 x 289");
  std::intptr_t handle = 0;
  void* object = nullptr;
  Expect(x.CreateEditor(0, reinterpret_cast<std::intptr_t>(page.Handle()), &handle, &object) == 0,
         "DelphiCreateEditor refused the page window");
  HWND editor = reinterpret_cast<HWND>(handle);
  Expect(IsWindow(editor) && object != nullptr, "DelphiCreateEditor gave no window");
  Expect(GetParent(editor) == static_cast<HWND>(page.Handle()) &&
             (GetWindowLongW(editor, GWL_STYLE) & WS_CHILD),
         "the editor is not a child of the page window");
  RECT client{};
  GetClientRect(editor, &client);
  Expect(client.right == width && client.bottom == height,
         "the editor's client area is not the measured size");
  POINT origin{0, 0};
  MapWindowPoints(editor, static_cast<HWND>(page.Handle()), &origin, 1);
  Expect(origin.x == 0 && origin.y == 0, "the editor is not at 0, 0 in the page");
  Expect(IsWindowVisible(editor) != FALSE, "the editor is not visible");
  if (connect == ConnectOn::Here) {
    Expect(x.ConnectEditor(effect, object) == 0, "DelphiConnectEditor failed");
  } else {
    // The values reach the editor's controls on the window's thread; the
    // drag below copies them back, Isolate included, only if they did.
    Expect(x.SetParameter(effect, 0, 1.0f) == 0, "DelphiSetParameter failed");
    ConnectArguments arguments{&x, effect, object, -1};
    OnAnotherThread(&ConnectFromAnotherThread, arguments, "DelphiConnectEditor");
  }
  HostWindow::Pump(2 * kSettle);

  const WindowPicture defaults = HostWindow::Capture(editor);
  Expect(defaults.width == width && defaults.height == height,
         "the editor's picture could not be read");
  if (!screenshot.empty()) {
    Expect(WriteBmp(screenshot, defaults.width, defaults.height, defaults.pixels),
           "cannot write " + screenshot);
  }

  // A drag: nothing reaches the effect until the button is released.
  const float gainBefore = x.GetParameter(effect, kGain.parameter);
  x.SetParamsDirty(effect, 0);
  PostMouse(editor, WM_LBUTTONDOWN, MK_LBUTTON, kGain.CentreX(), kGain.CentreY() - 30);
  Expect(GetCapture() == editor, "a press on a knob did not capture the pointer");
  PostMouse(editor, WM_MOUSEMOVE, MK_LBUTTON, kGain.CentreX() + 30, kGain.CentreY());
  const WindowPicture dragging = HostWindow::Capture(editor);
  Expect(KnobChanges(defaults, dragging, kGain) > 0, "the dragged knob did not move on screen");
  Expect(x.GetParameter(effect, kGain.parameter) == gainBefore && x.GetParamsDirty(effect) == 0,
         "the effect changed before the button was released");
  PostMouse(editor, WM_LBUTTONUP, 0, kGain.CentreX() + 30, kGain.CentreY());
  const float gainAfter = x.GetParameter(effect, kGain.parameter);
  Expect(gainAfter > gainBefore + 0.05f && gainAfter <= 1.0f,
         "the released knob's value did not reach the effect");
  Expect(x.GetParamsDirty(effect) == -1, "ParamsDirty was not set by the release");
  Expect(GetCapture() != editor, "the pointer stayed captured after the release");
  const float mode = connect == ConnectOn::Here ? 0.0f : 1.0f;
  Expect(x.GetParameter(effect, 0) == mode,
         "the editor did not hold the effect's mode when it was connected");

  // A drag whose capture is taken away ends as a release would.
  const float bassBefore = x.GetParameter(effect, kBassCutoff.parameter);
  x.SetParamsDirty(effect, 0);
  PostMouse(editor, WM_LBUTTONDOWN, MK_LBUTTON, kBassCutoff.CentreX(), kBassCutoff.CentreY() - 30);
  PostMouse(editor, WM_MOUSEMOVE, MK_LBUTTON, kBassCutoff.CentreX() + 30, kBassCutoff.CentreY());
  Expect(x.GetParamsDirty(effect) == 0, "the effect changed during the second drag");
  SetCapture(static_cast<HWND>(page.Handle()));
  HostWindow::Pump(kSettle);
  ReleaseCapture();
  const float bassAfter = x.GetParameter(effect, kBassCutoff.parameter);
  Expect(bassAfter != bassBefore && x.GetParamsDirty(effect) == -1,
         "losing the pointer capture did not end the drag with the knob's value");
  PostMouse(editor, WM_MOUSEMOVE, 0, kBassCutoff.CentreX(), kBassCutoff.CentreY() + 30);
  Expect(x.GetParameter(effect, kBassCutoff.parameter) == bassAfter,
         "the knob went on following the pointer");

  // The host sets a parameter on another thread: the call returns at once,
  // the knob moves when this thread dispatches the window's messages.
  HostWindow::Pump(kSettle);
  const WindowPicture beforeSet = HostWindow::Capture(editor);
  SetterArguments set{&x, effect, kGain.parameter, 0.1f, -1};
  OnAnotherThread(&SetFromAnotherThread, set, "DelphiSetParameter");
  Expect(KnobChanges(beforeSet, HostWindow::Capture(editor), kGain) == 0,
         "the other thread drew into the window");
  HostWindow::Pump(2 * kSettle);
  Expect(KnobChanges(beforeSet, HostWindow::Capture(editor), kGain) > 0,
         "the knob did not follow the value set on another thread");
  Expect(x.GetParameter(effect, kGain.parameter) == 0.1f, "the value set by the host did not stay");

  Expect(x.FocusEditor(effect) == 0, "DelphiFocusEditor failed");
  HostWindow::Pump(kSettle);
  Expect(x.DestroyEditor(effect) == 0, "DelphiDestroyEditor failed");
  Expect(!IsWindow(editor), "DelphiDestroyEditor left the window");
  Expect(x.FreeEffect(effect) == 0, "DelphiFreeEffect failed");
  HostWindow::Pump(kSettle);
}

std::unique_ptr<CorvaneLibrary> Load(const std::string& path) {
  auto library = std::make_unique<CorvaneLibrary>(path);
  Expect(library->Loaded(), library->Error());
  return library;
}

}  // namespace

int RunEditor(const EditorSessionRequest& request) {
  {
    auto library = Load(request.library);
    HostWindow page(783, 289);
    // Without a window there is nothing to wait for: leave at once.
    Expect(page.Handle() != nullptr, "no top-level window could be made");
    DriveEditor(library->Exports(), page, request.screenshot, ConnectOn::Here);
  }
  {
    // Measured only: the editor waits in the cache without a window, and
    // the unload destroys it.
    auto library = Load(request.library);
    std::int32_t width = 0;
    std::int32_t height = 0;
    Expect(library->Exports().GetEditorSize(&width, &height) == 0 && width == 783,
           "DelphiGetEditorSize failed in a fresh library");
  }
  {
    // Loaded again: the window class is there to be made anew. This time
    // the editor is connected from another thread.
    auto library = Load(request.library);
    HostWindow page(783, 289);
    Expect(page.Handle() != nullptr, "no top-level window could be made");
    DriveEditor(library->Exports(), page, {}, ConnectOn::FromAnotherThread);
  }
  const std::string where =
      request.screenshot.empty() ? "" : "; the defaults are in " + request.screenshot;
  std::printf("corvane-host editor: every check passed%s\n", where.c_str());
  return 0;
}

}  // namespace corvane::host
