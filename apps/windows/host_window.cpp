/*
 * Gives the editor checks a page window whose client area has a requested size, a loop that
 * dispatches the calling thread's messages for a set time, and a read-back of any window's client
 * pixels. Pictures taken by Capture are compared with DifferingIn over a rectangle. The window
 * class is registered on the first construction and left registered for later windows. Each window
 * lives as long as its HostWindow.
 */
#include "host_window.h"

#include <windows.h>

#include <cstring>

namespace corvane::host {

namespace {

constexpr const wchar_t* kClassName = L"CorvaneHostPage";

// The page draws nothing of its own: its background comes from the class brush, and the editor
// child paints itself.
LRESULT CALLBACK PageProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WindowPicture::DifferingIn(const WindowPicture& other, int left, int top, int right,
                               int bottom) const {
  // Pictures of different sizes count as differing everywhere in the rectangle, so a 10 x 5
  // rectangle gives 50.
  if (other.width != width || other.height != height) return (right - left) * (bottom - top);
  int count = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      // Rows are width pixels apart, so pixel (x, y) sits at y * width + x.
      const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                            static_cast<std::size_t>(x);
      if (pixels[i] != other.pixels[i]) ++count;
    }
  }
  return count;
}

HostWindow::HostWindow(int width, int height) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &PageProcedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kClassName;
  RegisterClassExW(&windowClass);  // already there from an earlier window: fine
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  RECT frame{0, 0, width, height};
  // Grows the rectangle by the caption and border so that the client area, not the whole window,
  // is width x height.
  AdjustWindowRect(&frame, style, FALSE);
  HWND window =
      CreateWindowExW(0, kClassName, L"Corvane host", style, 40, 40, frame.right - frame.left,
                      frame.bottom - frame.top, nullptr, nullptr, windowClass.hInstance, nullptr);
  if (window == nullptr) return;
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  // Set only once a window exists, so Handle() stays null on failure and the destructor then
  // destroys nothing.
  window_ = window;
}

HostWindow::~HostWindow() {
  if (window_ != nullptr) DestroyWindow(static_cast<HWND>(window_));
}

void HostWindow::Pump(int milliseconds) {
  const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
  for (;;) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    const ULONGLONG now = GetTickCount64();
    if (now >= until) return;
    // Sleeps until input arrives or the remaining time runs out; the loop then empties the queue
    // again before checking the clock, so messages waiting at the deadline are still dispatched.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(until - now), QS_ALLINPUT);
  }
}

WindowPicture HostWindow::Capture(void* window) {
  WindowPicture picture;
  HWND hwnd = static_cast<HWND>(window);
  RECT client{};
  if (!GetClientRect(hwnd, &client)) return picture;
  const int width = client.right;
  const int height = client.bottom;
  HDC source = GetDC(hwnd);
  HDC memory = CreateCompatibleDC(source);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height makes the section top-down, so the first row copied is the top row.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (dib != nullptr && bits != nullptr) {
    HGDIOBJ previous = SelectObject(memory, dib);
    BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY);
    // Waits for GDI to finish the copy before the bits are read.
    GdiFlush();
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::memcpy(picture.pixels.data(), bits, picture.pixels.size() * sizeof(std::uint32_t));
    // The top byte is cleared so that only colour takes part in comparisons.
    for (std::uint32_t& p : picture.pixels) p &= 0x00FFFFFFu;
    SelectObject(memory, previous);
  }
  if (dib != nullptr) DeleteObject(dib);
  DeleteDC(memory);
  ReleaseDC(hwnd, source);
  return picture;
}

}  // namespace corvane::host
