/*
 * Draws a bitmap at the control's top-left, or scaled to fill it, and repaints on each setting
 * change.
 */
#include "platform/ui/widgets/image.h"

#include "platform/ui/raster/canvas.h"

namespace corvane::platform {

TImage::TImage(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 105, 105); }

void TImage::SetPicture(const TBitmap& bitmap) {
  picture_.Assign(bitmap);
  // Applies the image's own transparency setting to the newly assigned picture.
  picture_.SetTransparent(transparent_);
  Invalidate();
}

void TImage::SetTransparent(bool on) {
  transparent_ = on;
  picture_.SetTransparent(on);
  Invalidate();
}

void TImage::SetStretch(bool on) {
  if (on == stretch_) return;
  stretch_ = on;
  Invalidate();
}

void TImage::Paint() {
  TCanvas& canvas = Canvas();
  if (stretch_) {
    // The target is in the control's own coordinates, so the picture fills the whole control.
    canvas.StretchDraw({0, 0, Width(), Height()}, picture_);
  } else {
    canvas.Draw(0, 0, picture_);
  }
}

}  // namespace corvane::platform
