// The headless editor as the shells see it: a headless window backend whose
// handle is the address of a CorvaneHeadlessEditor record (see the public
// header), through which a shell or a test takes the pixels, sends pointer
// input and reads the description of what the editor shows.
//
// Threads: the record's functions run on the form's window thread (the
// thread that made the form headless), like the members of the backend
// they call. InstallHeadlessRecord on any thread; at library load.
#pragma once

#include <memory>

#include "corvane/CorvaneX20.h"
#include "platform/ui/backends/headless_window.h"

namespace corvane {

class THeadlessRecordWindow : public platform::THeadlessWindow {
 public:
  explicit THeadlessRecordWindow(platform::TForm& form);

  // The address of the record.
  std::intptr_t Handle() override;

  // The headless window factory (platform::HeadlessWindowFactory).
  static std::unique_ptr<platform::THeadlessWindow> Create(platform::TForm& form);

 private:
  struct TOwnedRecord : CorvaneHeadlessEditor {
    THeadlessRecordWindow* owner = nullptr;
  };
  static const std::uint32_t* CORVANE_CALL Pixels(CorvaneHeadlessEditor* self);
  static std::int32_t CORVANE_CALL Mouse(CorvaneHeadlessEditor* self, std::int32_t kind,
                                         std::int32_t button, std::int32_t x, std::int32_t y);
  static std::int32_t CORVANE_CALL Describe(CorvaneHeadlessEditor* self, char* buffer,
                                            std::int32_t maxLength);
  static THeadlessRecordWindow& Owner(CorvaneHeadlessEditor* self);

  TOwnedRecord record_;
};

// Makes every form that gets no native window (parent 0) a headless editor
// with a record.
void InstallHeadlessRecord();

}  // namespace corvane
