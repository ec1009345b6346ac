// TPaintedPanel: a windowless rounded panel with a diagonal two-colour
// gradient and fine random texture inside, a border darker at the top and
// left, and transparent corners. With ShadeInParent the gradient spans the
// parent's whole area, so neighbouring panels share one gradient.
#pragma once

#include "platform/random.h"
#include "platform/ui/raster/bitmap.h"
#include "platform/ui/widgets/graphic_control.h"

namespace corvane::controls {

using platform::TBitmap;
using platform::TColor;
using platform::TComponent;

// Adds noise of amplitude a to each of the red, green and blue bytes, in
// that order: n = Random(a) - a div 2, added only when the byte stays within
// 0..255. A negative amplitude adds nothing but still draws three numbers.
// Any thread (it draws from the shared generator).
TColor AddTextureNoise(TColor c, int a);
// The same, drawing from a private generator (null: the shared one). The
// thread that owns the generator.
TColor AddTextureNoise(TColor c, int a, platform::TRandomGenerator* generator);

// Everything here runs on the window thread.
class TPaintedPanel : public platform::TGraphicControl {
 public:
  explicit TPaintedPanel(TComponent* owner);

  TColor Fill1() const { return fill1_; }
  void SetFill1(TColor c);
  TColor Fill2() const { return fill2_; }
  void SetFill2(TColor c);
  TColor Border1() const { return border1_; }
  void SetBorder1(TColor c);
  TColor Border2() const { return border2_; }
  void SetBorder2(TColor c);
  int Rounding() const { return rounding_; }
  void SetRounding(int v);
  int Texture() const { return texture_; }
  void SetTexture(int v);
  bool ShadeInParent() const { return shadeInParent_; }
  void SetShadeInParent(bool on);

  // The generator the texture draws from: null (the default) for the
  // process-wide one, or a private one that the caller keeps alive while
  // the control may generate. Setting it marks the panel for regeneration.
  platform::TRandomGenerator* Generator() const { return generator_; }
  void SetGenerator(platform::TRandomGenerator* generator);

  void Paint() override;
  // Draws the panel into its bitmap from the generator's current state.
  void GeneratePanel();
  const TBitmap& PanelBitmap() const { return bitmap_; }
  bool PanelDirty() const { return panelDirty_; }

 private:
  void MarkDirty();

  TColor fill1_ = 0x00FF00;
  TColor fill2_ = 0x008000;
  TColor border1_ = 0x808080;
  TColor border2_ = 0xE0E0E0;
  int rounding_ = 10;
  int texture_ = 4;
  bool shadeInParent_ = false;
  platform::TRandomGenerator* generator_ = nullptr;
  TBitmap bitmap_;
  bool panelDirty_ = true;
};

}  // namespace corvane::controls
