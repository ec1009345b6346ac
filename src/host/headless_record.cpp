/*
 * Lets a shell drive a headless form through a C record. The constructor fills the record with the
 * form's client size at that moment, its three static entry points and a back pointer to this
 * window, and Handle hands out the record's address. Each entry point finds the window again
 * through Owner and calls the base backend. A null record, a bad argument or an exception becomes
 * the record's failure result.
 */
#include "host/headless_record.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/fp_mask.h"
#include "platform/ui/widgets/form.h"

namespace corvane {

using platform::TMouseButton;
using platform::TPointerAction;

THeadlessRecordWindow::THeadlessRecordWindow(platform::TForm& form) : THeadlessWindow(form) {
  // size is that of the public record, not of TOwnedRecord, so the owner field stays outside what
  // the shell sees.
  record_.size = static_cast<std::int32_t>(sizeof(CorvaneHeadlessEditor));
  record_.width = form.ClientWidth();
  record_.height = form.ClientHeight();
  record_.Pixels = &THeadlessRecordWindow::Pixels;
  record_.Mouse = &THeadlessRecordWindow::Mouse;
  record_.Describe = &THeadlessRecordWindow::Describe;
  record_.owner = this;
}

std::intptr_t THeadlessRecordWindow::Handle() {
  // The cast to the public base gives the address that Owner later casts back from.
  return reinterpret_cast<std::intptr_t>(static_cast<CorvaneHeadlessEditor*>(&record_));
}

std::unique_ptr<platform::THeadlessWindow> THeadlessRecordWindow::Create(platform::TForm& form) {
  return std::make_unique<THeadlessRecordWindow>(form);
}

void InstallHeadlessRecord() { platform::SetHeadlessWindowFactory(&THeadlessRecordWindow::Create); }

THeadlessRecordWindow& THeadlessRecordWindow::Owner(CorvaneHeadlessEditor* self) {
  // Holds only for records made here, since every record handed out is the record_ of a
  // THeadlessRecordWindow.
  return *static_cast<TOwnedRecord*>(self)->owner;
}

// The record's functions are entries into the library like the exports:
// they mask floating-point exceptions first and let no failure escape.

const std::uint32_t* CORVANE_CALL THeadlessRecordWindow::Pixels(CorvaneHeadlessEditor* self) {
  platform::ApplyFloatingPointMask();
  if (self == nullptr) return nullptr;
  try {
    // The qualified name reaches the backend's member, which the static Pixels of the same name
    // hides.
    return Owner(self).THeadlessWindow::Pixels();
  } catch (...) {
    return nullptr;
  }
}

std::int32_t CORVANE_CALL THeadlessRecordWindow::Mouse(CorvaneHeadlessEditor* self,
                                                       std::int32_t kind, std::int32_t button,
                                                       std::int32_t x, std::int32_t y) {
  platform::ApplyFloatingPointMask();
  if (self == nullptr || kind < 0 || kind > 2 || button < 0 || button > 2) return 1;
  try {
    // Codes 0, 1 and 2 map in order: for example kind 1 with button 2 is a Move with the middle
    // button.
    const TPointerAction action = kind == 0   ? TPointerAction::Press
                                  : kind == 1 ? TPointerAction::Move
                                              : TPointerAction::Release;
    const TMouseButton b = button == 0   ? TMouseButton::Left
                           : button == 1 ? TMouseButton::Right
                                         : TMouseButton::Middle;
    Owner(self).Pointer(action, b, x, y);
    return 0;
  } catch (...) {
    return 1;
  }
}

std::int32_t CORVANE_CALL THeadlessRecordWindow::Describe(CorvaneHeadlessEditor* self, char* buffer,
                                                          std::int32_t maxLength) {
  platform::ApplyFloatingPointMask();
  if (self == nullptr) return 0;
  try {
    const std::string text = Owner(self).THeadlessWindow::Describe();
    if (buffer != nullptr) {
      const std::size_t n = maxLength <= 0 ? 0 : std::min<std::size_t>(text.size(), maxLength);
      std::memcpy(buffer, text.data(), n);
      buffer[n] = '\0';
    }
    // The full length is returned even when fewer characters were copied, so a result above
    // maxLength tells the caller to retry with a buffer of at least result + 1 bytes.
    return static_cast<std::int32_t>(text.size());
  } catch (...) {
    if (buffer != nullptr) buffer[0] = '\0';
    return 0;
  }
}

}  // namespace corvane
