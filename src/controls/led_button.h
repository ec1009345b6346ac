// TRubberLEDButton: a windowless push button with a built-in LED. Each
// click toggles the LED; while held the button shows its pressed face. Six
// images supply the looks; QuickChange toggles on the press instead of the
// release.
#pragma once

#include <cstdint>

#include "platform/ui/widgets/graphic_control.h"
#include "platform/ui/widgets/image.h"

namespace corvane::controls {

using platform::TComponent;
using platform::TImage;
using platform::TMouseButton;
using platform::TNotifyEvent;
using platform::TShiftState;

enum class TRubberLEDButtonState : std::uint8_t {
  rlbUpOff = 0,    // released, LED off
  rlbDownOff = 1,  // pressed, LED off
  rlbUpOn = 2,     // released, LED on
  rlbDownOn = 3,   // pressed, LED on
};

// Everything here runs on the window thread.
class TRubberLEDButton : public platform::TGraphicControl {
 public:
  explicit TRubberLEDButton(TComponent* owner);

  TImage* UpOff() const { return upOff_; }
  void SetUpOff(TImage* image);
  TImage* DownOff() const { return downOff_; }
  void SetDownOff(TImage* image);
  TImage* UpOn() const { return upOn_; }
  void SetUpOn(TImage* image);
  TImage* DownOn() const { return downOn_; }
  void SetDownOn(TImage* image);
  // Stored only: shown at the next paint.
  TImage* DisabledOff() const { return disabledOff_; }
  void SetDisabledOff(TImage* image) { disabledOff_ = image; }
  TImage* DisabledOn() const { return disabledOn_; }
  void SetDisabledOn(TImage* image) { disabledOn_ = image; }

  TRubberLEDButtonState ButtonState() const { return state_; }
  // The only way the state changes: derives the LED from it and paints at
  // once; fires no event.
  void SetButtonState(TRubberLEDButtonState state);
  bool QuickChange() const { return quickChange_; }
  void SetQuickChange(bool on) { quickChange_ = on; }
  bool LEDOn() const { return ledOn_; }

  // OnLEDChange when the LED toggles (before the state is shown), OnChange
  // after every release. The sender is the button.
  TNotifyEvent OnChange;
  TNotifyEvent OnLEDChange;

  // The image a paint shows now (null: nothing is drawn).
  TImage* CurrentImage() const;

  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  // While the button shows a pressed face, completes the click exactly as
  // a release would (the toggle without QuickChange, the up face,
  // OnChange); otherwise nothing.
  void CaptureLost() override;

 protected:
  void EnabledChanged() override;

 private:
  TImage* upOff_ = nullptr;
  TImage* downOff_ = nullptr;
  TImage* upOn_ = nullptr;
  TImage* downOn_ = nullptr;
  TImage* disabledOff_ = nullptr;
  TImage* disabledOn_ = nullptr;
  TRubberLEDButtonState state_ = TRubberLEDButtonState::rlbUpOff;
  bool quickChange_ = true;
  bool ledOn_ = false;
};

}  // namespace corvane::controls
