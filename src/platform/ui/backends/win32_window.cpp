/*
 * Shows a form in a Win32 child window: damaged rectangles of the form's picture are copied into a
 * 32-bit DIB selected into a memory DC, and WM_PAINT blits from there. Each message reaches its
 * TWin32Window through WindowProcedure, via the window's user data. Other threads never touch the
 * window directly: queued form tasks post one kRunTasks message, and Stop sends kDestroy, so the
 * window's own thread runs both. All windows of the module share one reference-counted class
 * registration.
 */
#include "platform/ui/backends/win32_window.h"

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/diagnostics.h"
#include "platform/fp_mask.h"
#include "platform/ui/raster/font.h"
#include "platform/ui/widgets/form.h"

namespace corvane::platform {

namespace {

constexpr const wchar_t* kClassName = L"CorvaneEditorWindow";
// Work queued by other threads is waiting: run it.
constexpr UINT kRunTasks = WM_APP + 0x43;
// Stop from another thread: the window's own thread destroys it.
constexpr UINT kDestroy = WM_APP + 0x44;

HWND AsWindow(void* w) { return static_cast<HWND>(w); }

// The module this code lives in (the DLL, or a program linking it
// statically): the window class belongs to it.
HINSTANCE ThisModule() {
  HMODULE module = nullptr;
  // Looks the module up by the address of this function without adding a reference; on failure
  // module is null.
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&ThisModule), &module);
  return module;
}

LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_NCCREATE carries the this pointer passed to CreateWindowExW; messages sent before it find
  // no object and go to DefWindowProcW.
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* window = reinterpret_cast<TWin32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (window == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  return window->OnMessage(hwnd, message, wParam, lParam);
}

// The window class, registered while any window of it exists.
class TWindowClass {
 public:
  static bool Acquire() {
    const std::lock_guard<std::mutex> hold(Lock());
    // Only the first window registers the class; later ones just count.
    if (Count() == 0) {
      WNDCLASSEXW windowClass{};
      windowClass.cbSize = sizeof windowClass;
      windowClass.lpfnWndProc = &WindowProcedure;
      windowClass.hInstance = ThisModule();
      windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
      windowClass.lpszClassName = kClassName;
      if (RegisterClassExW(&windowClass) == 0) {
        // Left behind by an earlier copy of this module: take it over.
        if (GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
        UnregisterClassW(kClassName, windowClass.hInstance);
        if (RegisterClassExW(&windowClass) == 0) return false;
      }
    }
    ++Count();
    return true;
  }
  static void Release() {
    const std::lock_guard<std::mutex> hold(Lock());
    // The last release unregisters; a release at count 0 changes nothing.
    if (Count() > 0 && --Count() == 0) UnregisterClassW(kClassName, ThisModule());
  }

 private:
  static std::mutex& Lock() {
    static std::mutex lock;
    return lock;
  }
  static int& Count() {
    static int count = 0;
    return count;
  }
};

TShiftState Modifiers(WPARAM wParam) {
  TShiftState s = 0;
  if (wParam & MK_SHIFT) s |= ssShift;
  if (wParam & MK_CONTROL) s |= ssCtrl;
  // Mouse messages carry no Alt bit, so the key state is read; a negative value means the key is
  // down.
  if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
  return s;
}

// 0x00BBGGRR (TColor) to 0x00RRGGBB (DIB).
std::uint32_t DibPixel(std::uint32_t c) {
  // TColor 0x00112233 becomes DIB pixel 0x00332211.
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

}  // namespace

void InstallWin32WindowBackend() { SetWindowBackendFactory(&TWin32Window::Create); }

void ReadScreenPixelsPerInch() {
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return;
  const int ppi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // A zero or failed read leaves the previous pixels-per-inch setting.
  if (ppi > 0) SetScreenPixelsPerInch(ppi);
}

std::unique_ptr<TWindowBackend> TWin32Window::Create(TForm& form, std::intptr_t parent) {
  HWND parentWindow = reinterpret_cast<HWND>(parent);
  // Parent 0, or a handle that is no window, gives null: no Win32 window is made.
  if (parent == 0 || !IsWindow(parentWindow)) return nullptr;
  std::unique_ptr<TWin32Window> window(new TWin32Window(form));
  // On failure the unique_ptr's destructor frees whatever MakeWindow had made, which is why
  // MakeWindow stores each handle before testing it.
  if (!window->MakeWindow(parentWindow)) return nullptr;
  return window;
}

TWin32Window::TWin32Window(TForm& form) : form_(form) {}

TWin32Window::~TWin32Window() {
  Stop();
  ReleaseDrawing();
}

bool TWin32Window::MakeWindow(void* parent) {
  const int width = form_.ClientWidth();
  const int height = form_.ClientHeight();
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down rows, as the form's bitmap
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC dc = CreateCompatibleDC(nullptr);
  memoryDc_ = dc;
  if (dc == nullptr) return false;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  dib_ = dib;
  if (dib == nullptr || bits == nullptr) return false;
  // The DIB holds width * height 32-bit pixels with rows top-down, so row y starts at y * width.
  dibPixels_ = static_cast<std::uint32_t*>(bits);
  // The DC's original bitmap is kept so that ReleaseDrawing can put it back before deleting the
  // DIB.
  previousBitmap_ = SelectObject(dc, dib);

  if (!TWindowClass::Acquire()) return false;
  // Set only after a successful Acquire, so ReleaseDrawing releases the class exactly once per
  // window.
  classHeld_ = true;
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
  if (form_.Visible()) style |= WS_VISIBLE;
  if (!form_.Enabled()) style |= WS_DISABLED;
  threadId_ = GetCurrentThreadId();
  HWND hwnd = CreateWindowExW(0, kClassName, L"Corvane", style, form_.Left(), form_.Top(), width,
                              height, AsWindow(parent), nullptr, ThisModule(), this);
  if (hwnd == nullptr) return false;
  // window_ is atomic because Stop and Wake read it from other threads.
  window_.store(hwnd);
  handle_ = reinterpret_cast<std::intptr_t>(hwnd);
  // The whole picture as it stands (before the window's first paint, which
  // waits for the message loop); later only the damage is copied.
  form_.Update();
  // The damage recorded so far is taken and dropped, as the full copy below covers it.
  form_.TakeDamage();
  CopyToDib(0, 0, width, height);
  return true;
}

void TWin32Window::ReleaseDrawing() {
  // The original bitmap goes back first, as a bitmap still selected into a DC cannot be deleted.
  if (memoryDc_ != nullptr && previousBitmap_ != nullptr)
    SelectObject(static_cast<HDC>(memoryDc_), previousBitmap_);
  previousBitmap_ = nullptr;
  if (dib_ != nullptr) DeleteObject(static_cast<HBITMAP>(dib_));
  dib_ = nullptr;
  dibPixels_ = nullptr;
  if (memoryDc_ != nullptr) DeleteDC(static_cast<HDC>(memoryDc_));
  memoryDc_ = nullptr;
  if (classHeld_) TWindowClass::Release();
  classHeld_ = false;
}

bool TWin32Window::Live() const { return window_.load() != nullptr; }

void TWin32Window::Start() {
  form_.AdoptWindowThread(std::this_thread::get_id());
  // The waker given to the form is Wake, which posts kRunTasks to this window.
  form_.SetTaskWaker([this] { Wake(); });
}

void TWin32Window::Stop() {
  // The waker is removed before the window, so the form keeps no waker for a destroyed window.
  form_.SetTaskWaker(nullptr);
  if (void* w = window_.load()) {
    if (GetCurrentThreadId() == threadId_) {
      DestroyWindow(AsWindow(w));
    } else {
      // A window can only be destroyed by its own thread.
      SendMessageW(AsWindow(w), kDestroy, 0, 0);
    }
  }
  // Gone now (or with its thread, should that have ended first).
  window_.store(nullptr);
}

void TWin32Window::Wake() {
  // One message at a time covers every task queued before it runs.
  if (wakePosted_.exchange(true)) return;
  void* w = window_.load();
  // With no window, or if posting fails, the flag is cleared so that a later Wake tries again.
  if (w == nullptr || PostMessageW(AsWindow(w), kRunTasks, 0, 0) == 0) wakePosted_.store(false);
}

void TWin32Window::VisibleChanged(bool visible) {
  if (void* w = window_.load()) ShowWindow(AsWindow(w), visible ? SW_SHOWNA : SW_HIDE);
}

void TWin32Window::EnabledChanged(bool enabled) {
  if (void* w = window_.load()) EnableWindow(AsWindow(w), enabled ? TRUE : FALSE);
}

void TWin32Window::PositionChanged(int left, int top) {
  if (void* w = window_.load()) {
    SetWindowPos(AsWindow(w), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// The rectangle is clipped to the smaller of the bitmap and client sizes. The source row length is
// the bitmap's width and the target's is the client width. Bitmap 300 wide, client 200: columns
// 150..400 become 150..200.
void TWin32Window::CopyToDib(int left, int top, int right, int bottom) {
  const TBitmap& bitmap = form_.Bitmap();
  const std::vector<TColor>& pixels = bitmap.Pixels();
  const int width = std::min(bitmap.Width(), form_.ClientWidth());
  const int height = std::min(bitmap.Height(), form_.ClientHeight());
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, width);
  bottom = std::min(bottom, height);
  const int stride = form_.ClientWidth();
  for (int y = top; y < bottom; ++y) {
    const TColor* source = pixels.data() + static_cast<std::ptrdiff_t>(y) * bitmap.Width();
    std::uint32_t* target = dibPixels_ + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = left; x < right; ++x) target[x] = DibPixel(source[x]);
  }
}

void TWin32Window::Sync() {
  void* w = window_.load();
  if (w == nullptr) return;
  form_.Update();
  for (const TRect& r : form_.TakeDamage()) {
    CopyToDib(r.left, r.top, r.right, r.bottom);
    const RECT area{r.left, r.top, r.right, r.bottom};
    // FALSE: no background erase; WM_PAINT later copies these areas from the DIB.
    InvalidateRect(AsWindow(w), &area, FALSE);
  }
}

void TWin32Window::Pointer(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  // Signed 16-bit casts keep coordinates left of or above the window negative, as they are while
  // the pointer is captured.
  const int x = static_cast<short>(LOWORD(lParam));
  const int y = static_cast<short>(HIWORD(lParam));
  lastX_ = x;
  lastY_ = y;
  TMouseButton button = TMouseButton::Left;
  TShiftState bit = 0;
  bool down = false;
  switch (message) {
    // A press sets down and falls through to the matching release case for the button and its bit.
    case WM_LBUTTONDOWN: down = true; [[fallthrough]];
    case WM_LBUTTONUP:
      button = TMouseButton::Left;
      bit = ssLeft;
      break;
    case WM_RBUTTONDOWN: down = true; [[fallthrough]];
    case WM_RBUTTONUP:
      button = TMouseButton::Right;
      bit = ssRight;
      break;
    case WM_MBUTTONDOWN: down = true; [[fallthrough]];
    case WM_MBUTTONUP:
      button = TMouseButton::Middle;
      bit = ssMiddle;
      break;
    default: break;  // WM_MOUSEMOVE
  }
  const TShiftState modifiers = Modifiers(wParam);
  HWND w = AsWindow(window_.load());
  if (bit == 0) {
    // The state is the keyboard modifiers plus the buttons whose presses this window saw.
    form_.PointerMove(modifiers | buttons_, x, y);
  } else if (down) {
    // The first button held takes the pointer, so that a drag outside the
    // window goes on and its release arrives here.
    if (buttons_ == 0 && w != nullptr) SetCapture(w);
    buttons_ |= bit;
    // The pressed button is already in the state passed with its own press.
    form_.PointerDown(button, modifiers | buttons_, x, y);
  } else {
    // A release whose press this window did not see, or whose gesture ended
    // with the capture, reaches no control.
    if ((buttons_ & bit) == 0) return;
    buttons_ &= ~bit;
    // The released button is already gone from the state passed with its release.
    form_.PointerUp(button, modifiers | buttons_, x, y);
    // The capture ends with the last held button, and only if this window still has it.
    if (buttons_ == 0 && w != nullptr && GetCapture() == w) ReleaseCapture();
  }
}

std::intptr_t TWin32Window::OnMessage(void* hwnd, unsigned message, std::uintptr_t wParam,
                                      std::intptr_t lParam) {
  // Every message first masks floating-point exceptions on this thread.
  ApplyFloatingPointMask();
  HWND w = AsWindow(hwnd);
  // No exception leaves the window procedure: one thrown while handling any message is reported to
  // the diagnostic sink, and the message returns 0.
  try {
    switch (message) {
      case kRunTasks:
        // Cleared before the tasks run, so a Wake during them posts again instead of being lost.
        wakePosted_.store(false);
        form_.RunPendingTasks();
        Sync();
        return 0;
      case kDestroy: DestroyWindow(w); return 0;
      case WM_ERASEBKGND: return 1;  // every pixel comes from the form
      case WM_PAINT: {
        // Sync runs before BeginPaint, so the areas it invalidates join the region BeginPaint
        // reports and then validates.
        Sync();
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(w, &paint);
        if (dc != nullptr) {
          const RECT& r = paint.rcPaint;
          // Only the update rectangle is copied, at the same coordinates in both DCs.
          BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, static_cast<HDC>(memoryDc_),
                 r.left, r.top, SRCCOPY);
        }
        EndPaint(w, &paint);
        return 0;
      }
      case WM_PRINTCLIENT:
        Sync();
        // wParam is the DC to print into; the whole client area is copied.
        BitBlt(reinterpret_cast<HDC>(wParam), 0, 0, form_.ClientWidth(), form_.ClientHeight(),
               static_cast<HDC>(memoryDc_), 0, 0, SRCCOPY);
        return 0;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONUP:
      case WM_RBUTTONDOWN:
      case WM_RBUTTONUP:
      case WM_MBUTTONDOWN:
      case WM_MBUTTONUP:
      case WM_MOUSEMOVE:
        // Queued tasks run first so the pointer meets the form's current state.
        form_.RunPendingTasks();
        // The pointer acts on what is shown.
        form_.Update();
        Pointer(message, wParam, lParam);
        Sync();
        return 0;
      case WM_CAPTURECHANGED:
        // Another window took the pointer while a button was held: the
        // gesture ends here, as if the buttons had been let go.
        if (buttons_ != 0) {
          // The held-button state is cleared, so a release arriving after this reaches no control.
          buttons_ = 0;
          form_.ReleaseCapture();
          Sync();
        }
        return 0;
      case WM_NCDESTROY:
        // With the user data cleared, any later message goes to DefWindowProcW. A null window_
        // makes Live false and makes Stop, Wake and the Changed calls skip the window.
        SetWindowLongPtrW(w, GWLP_USERDATA, 0);
        window_.store(nullptr);
        buttons_ = 0;
        return DefWindowProcW(w, message, wParam, lParam);
      default: break;
    }
  } catch (...) {
    // A string literal, as ReportDiagnostic keeps only the pointer.
    ReportDiagnostic("the editor window failed to handle a message");
    return 0;
  }
  return DefWindowProcW(w, message, wParam, lParam);
}

}  // namespace corvane::platform
