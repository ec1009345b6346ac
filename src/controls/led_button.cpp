/*
 * Shows one of four state images, with optional disabled faces, and turns clicks into LED toggles.
 * A press shows the down face and a release the up face. The LED toggles on the press when
 * QuickChange is set, and on the release otherwise.
 */
#include "controls/led_button.h"

#include "controls/drawing_helpers.h"

namespace corvane::controls {

using S = TRubberLEDButtonState;

TRubberLEDButton::TRubberLEDButton(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(Left(), Top(), 40, 40);
  quickChange_ = true;
}

void TRubberLEDButton::SetUpOff(TImage* image) {
  upOff_ = image;
  Invalidate();
}

void TRubberLEDButton::SetDownOff(TImage* image) {
  downOff_ = image;
  Invalidate();
}

void TRubberLEDButton::SetUpOn(TImage* image) {
  upOn_ = image;
  Invalidate();
}

void TRubberLEDButton::SetDownOn(TImage* image) {
  downOn_ = image;
  Invalidate();
}

void TRubberLEDButton::SetButtonState(TRubberLEDButtonState state) {
  state_ = state;
  ledOn_ = state == S::rlbUpOn || state == S::rlbDownOn;
  // Draws immediately rather than invalidating and waiting for a repaint.
  Paint();
}

TImage* TRubberLEDButton::CurrentImage() const {
  switch (state_) {
    // A disabled face replaces only an up face, and only when it is set; pressed faces have no
    // disabled variant.
    case S::rlbUpOff: return !Enabled() && disabledOff_ ? disabledOff_ : upOff_;
    case S::rlbDownOff: return downOff_;
    case S::rlbUpOn: return !Enabled() && disabledOn_ ? disabledOn_ : upOn_;
    case S::rlbDownOn: return downOn_;
  }
  // Reached only for a value outside the four named states.
  return nullptr;
}

void TRubberLEDButton::Paint() {
  if (TImage* image = CurrentImage()) Canvas().Draw(0, 0, image->Picture());
  if (Designing()) DrawDesignFrame(Canvas(), Width(), Height());
}

void TRubberLEDButton::MouseDown(TMouseButton, TShiftState, int, int) {
  if (quickChange_) {
    ledOn_ = !ledOn_;
    if (OnLEDChange) OnLEDChange(this);
  }
  SetButtonState(ledOn_ ? S::rlbDownOn : S::rlbDownOff);
}

void TRubberLEDButton::MouseUp(TMouseButton, TShiftState, int, int) {
  if (!quickChange_) {
    ledOn_ = !ledOn_;
    if (OnLEDChange) OnLEDChange(this);
  }
  SetButtonState(ledOn_ ? S::rlbUpOn : S::rlbUpOff);
  if (OnChange) OnChange(this);
}

void TRubberLEDButton::CaptureLost() {
  // MouseUp ignores its arguments, so placeholder values are passed.
  if (state_ == S::rlbDownOff || state_ == S::rlbDownOn) MouseUp(TMouseButton::Left, 0, 0, 0);
}

void TRubberLEDButton::EnabledChanged() { Paint(); }

}  // namespace corvane::controls
