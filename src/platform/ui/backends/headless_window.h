// The headless window backend: the form lives in memory only. Whoever holds
// it takes the form's pixels, sends pointer input and reads the description
// of what the form shows through the members below; what the shells see of
// it (a record of C functions) is built on top of this backend, outside the
// platform layer, and installed as the factory of headless windows.
//
// Threads: Pixels, Pointer and Describe run on the form's window thread,
// which for this backend is the thread that made the form headless (Start).
// Each of them first runs the tasks that other threads handed to the form
// meanwhile. The factory is set at library load and read on any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/widgets/graphic_control.h"
#include "platform/ui/widgets/window_backend.h"

namespace corvane::platform {

enum class TPointerAction { Press, Move, Release };

class THeadlessWindow : public TWindowBackend {
 public:
  explicit THeadlessWindow(TForm& form);
  THeadlessWindow(const THeadlessWindow&) = delete;
  THeadlessWindow& operator=(const THeadlessWindow&) = delete;

  // The address of this backend, unless a derived backend hands out
  // something else.
  std::intptr_t Handle() override;
  // The calling thread becomes the form's window thread.
  void Start() override;

  TForm& Form() const { return form_; }
  // The form repainted where it changed: width * height pixels, row by row
  // from the top, valid until the next call.
  const std::uint32_t* Pixels();
  // Pointer input at client coordinates. The picture is brought up to date
  // first, as a window is painted before anybody can point at it.
  void Pointer(TPointerAction action, TMouseButton button, int x, int y);
  // The form's description of what it shows (a JSON text).
  std::string Describe();

 private:
  TForm& form_;
  TShiftState buttons_ = 0;  // buttons held, as the pointer events report them
};

// Makes the backend of a form that gets no native window (parent 0).
using HeadlessWindowFactory = std::unique_ptr<THeadlessWindow> (*)(TForm& form);

// The factory the forms use for parent 0; null (the default) makes a plain
// THeadlessWindow. Any thread; set once at library load.
void SetHeadlessWindowFactory(HeadlessWindowFactory factory);
HeadlessWindowFactory GetHeadlessWindowFactory();

}  // namespace corvane::platform
