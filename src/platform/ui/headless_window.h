// The headless window backend: the form lives in memory only. Its handle is
// the address of a CorvaneHeadlessEditor record (see the public header)
// through which a shell or a test takes the pixels, sends pointer input and
// reads the description of what the form shows.
//
// Threads: the record's functions run on the form's window thread, which
// for this backend is the thread that made the form headless (Start). Each
// of them first runs the tasks that other threads handed to the form
// meanwhile.
#pragma once

#include <string>

#include "corvane/CorvaneX20.h"
#include "platform/ui/graphic_control.h"
#include "platform/ui/window_backend.h"

namespace corvane::platform {

class THeadlessWindow : public TWindowBackend {
 public:
  explicit THeadlessWindow(TForm& form);
  THeadlessWindow(const THeadlessWindow&) = delete;
  THeadlessWindow& operator=(const THeadlessWindow&) = delete;

  std::intptr_t Handle() override;
  // The calling thread becomes the form's window thread.
  void Start() override;

 private:
  struct OwnedRecord : CorvaneHeadlessEditor {
    THeadlessWindow* owner = nullptr;
  };
  static const std::uint32_t* CORVANE_CALL Pixels(CorvaneHeadlessEditor* self);
  static std::int32_t CORVANE_CALL Mouse(CorvaneHeadlessEditor* self, std::int32_t kind,
                                         std::int32_t button, std::int32_t x, std::int32_t y);
  static std::int32_t CORVANE_CALL Describe(CorvaneHeadlessEditor* self, char* buffer,
                                            std::int32_t maxLength);
  static THeadlessWindow& Owner(CorvaneHeadlessEditor* self);

  TForm& form_;
  OwnedRecord record_;
  TShiftState buttons_ = 0;  // buttons held, as the pointer events report them
};

}  // namespace corvane::platform
