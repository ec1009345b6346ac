// A picture holder: a windowless control showing a bitmap at its top-left
// corner or stretched over its area, optionally transparent.
#pragma once

#include "platform/ui/raster/bitmap.h"
#include "platform/ui/widgets/graphic_control.h"

namespace corvane::platform {

class TImage : public TGraphicControl {
 public:
  // Window thread, every member.
  explicit TImage(TComponent* owner);

  // The bitmap; draw into it directly, or replace it with SetPicture.
  TBitmap& Picture() { return picture_; }
  const TBitmap& Picture() const { return picture_; }
  // Copies another bitmap into the picture; the image's transparent flag
  // then applies to the copy. Repaints.
  void SetPicture(const TBitmap& bitmap);

  bool Transparent() const { return transparent_; }
  // Makes the picture transparent (in its transparent colour) or opaque.
  void SetTransparent(bool on);
  bool Stretch() const { return stretch_; }
  void SetStretch(bool on);

  void Paint() override;

 private:
  TBitmap picture_;
  bool transparent_ = false;
  bool stretch_ = false;
};

}  // namespace corvane::platform
