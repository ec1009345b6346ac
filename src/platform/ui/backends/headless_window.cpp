/*
 * Drives a form that has no native window. Each call first runs the tasks queued for the form and
 * brings the form's picture up to date, then returns its pixels or hands it a pointer event;
 * Describe runs the tasks but skips the update.
 */
#include "platform/ui/backends/headless_window.h"

#include <atomic>
#include <thread>

#include "platform/ui/widgets/form.h"

namespace corvane::platform {

namespace {
std::atomic<HeadlessWindowFactory> gHeadlessFactory{nullptr};
}  // namespace

void SetHeadlessWindowFactory(HeadlessWindowFactory factory) { gHeadlessFactory.store(factory); }
HeadlessWindowFactory GetHeadlessWindowFactory() { return gHeadlessFactory.load(); }

THeadlessWindow::THeadlessWindow(TForm& form) : form_(form) {}

std::intptr_t THeadlessWindow::Handle() { return reinterpret_cast<std::intptr_t>(this); }

void THeadlessWindow::Start() { form_.AdoptWindowThread(std::this_thread::get_id()); }

const std::uint32_t* THeadlessWindow::Pixels() {
  form_.RunPendingTasks();
  form_.Update();
  return form_.Bitmap().Pixels().data();
}

void THeadlessWindow::Pointer(TPointerAction action, TMouseButton button, int x, int y) {
  form_.RunPendingTasks();
  form_.Update();
  // Any button other than left and right counts as middle.
  const TShiftState bit = button == TMouseButton::Left    ? ssLeft
                          : button == TMouseButton::Right ? ssRight
                                                          : ssMiddle;
  switch (action) {
    case TPointerAction::Press:
      // The held-button state includes a pressed button in its own press event and leaves a
      // released one out of its release; no keyboard modifiers are reported.
      buttons_ |= bit;
      form_.PointerDown(button, buttons_, x, y);
      break;
    case TPointerAction::Move: form_.PointerMove(buttons_, x, y); break;
    case TPointerAction::Release:
      buttons_ &= ~bit;
      form_.PointerUp(button, buttons_, x, y);
      break;
  }
}

std::string THeadlessWindow::Describe() {
  form_.RunPendingTasks();
  return form_.DescribeState();
}

}  // namespace corvane::platform
