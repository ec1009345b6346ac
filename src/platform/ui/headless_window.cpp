#include "platform/ui/headless_window.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "platform/fp_mask.h"
#include "platform/ui/form.h"

namespace corvane::platform {

THeadlessWindow::THeadlessWindow(TForm& form) : form_(form) {
  record_.size = static_cast<std::int32_t>(sizeof(CorvaneHeadlessEditor));
  record_.width = form.ClientWidth();
  record_.height = form.ClientHeight();
  record_.Pixels = &THeadlessWindow::Pixels;
  record_.Mouse = &THeadlessWindow::Mouse;
  record_.Describe = &THeadlessWindow::Describe;
  record_.owner = this;
}

std::intptr_t THeadlessWindow::Handle() {
  return reinterpret_cast<std::intptr_t>(static_cast<CorvaneHeadlessEditor*>(&record_));
}

void THeadlessWindow::Start() { form_.AdoptWindowThread(std::this_thread::get_id()); }

THeadlessWindow& THeadlessWindow::Owner(CorvaneHeadlessEditor* self) {
  return *static_cast<OwnedRecord*>(self)->owner;
}

// The record's functions are entries into the library like the exports:
// they mask floating-point exceptions first and let no failure escape. They
// are the window thread's calls into the form, so the tasks handed over
// from other threads run first.

const std::uint32_t* CORVANE_CALL THeadlessWindow::Pixels(CorvaneHeadlessEditor* self) {
  ApplyFloatingPointMask();
  if (self == nullptr) return nullptr;
  try {
    TForm& form = Owner(self).form_;
    form.RunPendingTasks();
    form.Update();
    return form.Bitmap().Pixels().data();
  } catch (...) {
    return nullptr;
  }
}

std::int32_t CORVANE_CALL THeadlessWindow::Mouse(CorvaneHeadlessEditor* self, std::int32_t kind,
                                                 std::int32_t button, std::int32_t x, std::int32_t y) {
  ApplyFloatingPointMask();
  if (self == nullptr || kind < 0 || kind > 2 || button < 0 || button > 2) return 1;
  try {
    THeadlessWindow& window = Owner(self);
    window.form_.RunPendingTasks();
    // The pointer acts on what is shown: bring the picture up to date first,
    // as a window is painted before anybody can point at it.
    window.form_.Update();
    const TMouseButton b = button == 0 ? TMouseButton::Left
                           : button == 1 ? TMouseButton::Right
                                         : TMouseButton::Middle;
    const TShiftState bit = button == 0 ? ssLeft : button == 1 ? ssRight : ssMiddle;
    switch (kind) {
      case 0:
        window.buttons_ |= bit;
        window.form_.PointerDown(b, window.buttons_, x, y);
        break;
      case 1:
        window.form_.PointerMove(window.buttons_, x, y);
        break;
      default:
        window.buttons_ &= ~bit;
        window.form_.PointerUp(b, window.buttons_, x, y);
        break;
    }
    return 0;
  } catch (...) {
    return 1;
  }
}

std::int32_t CORVANE_CALL THeadlessWindow::Describe(CorvaneHeadlessEditor* self, char* buffer,
                                                    std::int32_t maxLength) {
  ApplyFloatingPointMask();
  if (self == nullptr) return 0;
  try {
    TForm& form = Owner(self).form_;
    form.RunPendingTasks();
    const std::string text = form.DescribeState();
    if (buffer != nullptr) {
      const std::size_t n = maxLength <= 0 ? 0 : std::min<std::size_t>(text.size(), maxLength);
      std::memcpy(buffer, text.data(), n);
      buffer[n] = '\0';
    }
    return static_cast<std::int32_t>(text.size());
  } catch (...) {
    if (buffer != nullptr) buffer[0] = '\0';
    return 0;
  }
}

}  // namespace corvane::platform
