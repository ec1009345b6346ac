// TBrushedMetal: a windowless control filled with a generated brushed-metal
// texture: short horizontal streaks in four greys, darkened in stepped
// diagonal bands towards the bottom-right. Generated once into a bitmap,
// again only after a property changes.
#pragma once

#include <array>

#include "platform/random.h"
#include "platform/ui/raster/bitmap.h"
#include "platform/ui/widgets/graphic_control.h"

namespace corvane::controls {

using platform::TBitmap;
using platform::TColor;
using platform::TComponent;
using platform::TNotifyEvent;

// Everything here runs on the window thread.
class TBrushedMetal : public platform::TGraphicControl {
 public:
  // Weights of the four shades Light, MedLight, MedDark, Dark.
  static constexpr std::array<int, 4> kShadeWeights = {9, 43, 43, 5};

  explicit TBrushedMetal(TComponent* owner);

  TColor Light() const { return light_; }
  void SetLight(TColor c);
  TColor MedLight() const { return medLight_; }
  void SetMedLight(TColor c);
  TColor MedDark() const { return medDark_; }
  void SetMedDark(TColor c);
  TColor Dark() const { return dark_; }
  void SetDark(TColor c);
  // Darkening per band; a negative value lightens, each channel stopping
  // at 255.
  int Shading() const { return shading_; }
  void SetShading(int v);
  // Number of bands from the top-left corner to the middle of the diagonal.
  int Quantise() const { return quantise_; }
  void SetQuantise(int v);

  // The generator the texture draws from: null (the default) for the
  // process-wide one, or a private one that the caller keeps alive while
  // the control may generate. Setting it marks the texture for
  // regeneration.
  platform::TRandomGenerator* Generator() const { return generator_; }
  void SetGenerator(platform::TRandomGenerator* generator);

  // Fires after every paint, with a null sender.
  TNotifyEvent OnPaint;

  void Paint() override;
  // Draws the texture into the bitmap from the generator's current state.
  void GenerateTexture();
  const TBitmap& Texture() const { return texture_; }
  bool TextureDirty() const { return textureDirty_; }

 private:
  void MarkDirty();

  TColor light_ = 0xF7F1F7;
  TColor medLight_ = 0xEFEFEF;
  TColor medDark_ = 0xE7E7E7;
  TColor dark_ = 0xDFDFDF;
  int shading_ = 4;
  int quantise_ = 10;
  platform::TRandomGenerator* generator_ = nullptr;
  TBitmap texture_;
  bool textureDirty_ = true;
};

}  // namespace corvane::controls
