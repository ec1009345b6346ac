/*
 * Builds the panel bitmap in two passes. First a rounded rectangle is drawn in two key colours on
 * white as a mask. Then each key pixel is replaced: interior pixels by a noisy gradient, outline
 * pixels by a border colour. The white left in the corners is made transparent. Setters only mark
 * the bitmap dirty, and Paint rebuilds it once before drawing.
 */
#include "controls/painted_panel.h"

#include <cstdint>

#include "controls/drawing_helpers.h"
#include "platform/random.h"
#include "platform/ui/raster/canvas.h"
#include "platform/ui/widgets/surface.h"

namespace corvane::controls {

namespace {
constexpr TColor kMaskOutline = 0xFF0000;   // pure blue
constexpr TColor kMaskInterior = 0x0000FF;  // pure red
}  // namespace

TColor AddTextureNoise(TColor c, int a) { return AddTextureNoise(c, a, nullptr); }

TColor AddTextureNoise(TColor c, int a, platform::TRandomGenerator* generator) {
  auto draw = [generator](std::uint32_t n) {
    return generator ? generator->Random(n) : platform::Random(n);
  };
  auto noisy = [a, &draw](std::uint8_t byte) {
    if (a < 0) {
      draw(0);  // keeps the pattern of draws of a non-negative amplitude
      return byte;
    }
    // With a = 4, n is Random(4) - 2, i.e. -2..1 if Random yields 0..3. A byte of 255 plus 1
    // leaves the byte at 255, unchanged.
    const int n = static_cast<int>(draw(static_cast<std::uint32_t>(a))) - a / 2;
    const int v = byte + n;
    return v >= 0 && v <= 255 ? static_cast<std::uint8_t>(v) : byte;
  };
  // Separate statements fix the red, green, blue order of draws; C++ leaves the order of
  // MakeColour's argument evaluation open.
  const std::uint8_t r = noisy(platform::RedOf(c));
  const std::uint8_t g = noisy(platform::GreenOf(c));
  const std::uint8_t b = noisy(platform::BlueOf(c));
  return platform::MakeColour(r, g, b);
}

TPaintedPanel::TPaintedPanel(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(Left(), Top(), 200, 100);
  panelDirty_ = true;
}

void TPaintedPanel::MarkDirty() {
  panelDirty_ = true;
  Invalidate();
}

void TPaintedPanel::SetFill1(TColor c) {
  fill1_ = c;
  MarkDirty();
}

void TPaintedPanel::SetFill2(TColor c) {
  fill2_ = c;
  MarkDirty();
}

void TPaintedPanel::SetBorder1(TColor c) {
  border1_ = c;
  MarkDirty();
}

void TPaintedPanel::SetBorder2(TColor c) {
  border2_ = c;
  MarkDirty();
}

void TPaintedPanel::SetRounding(int v) {
  rounding_ = v;
  MarkDirty();
}

void TPaintedPanel::SetTexture(int v) {
  texture_ = v;
  MarkDirty();
}

void TPaintedPanel::SetShadeInParent(bool on) {
  shadeInParent_ = on;
  MarkDirty();
}

void TPaintedPanel::SetGenerator(platform::TRandomGenerator* generator) {
  generator_ = generator;
  MarkDirty();
}

void TPaintedPanel::GeneratePanel() {
  const int w = Width();
  const int h = Height();
  bitmap_.SetWidth(w);
  bitmap_.SetHeight(h);
  platform::TCanvas& canvas = bitmap_.Canvas();
  canvas.Brush().style = platform::TBrushStyle::Solid;
  canvas.Brush().color = platform::kWhite;
  canvas.FillRect({0, 0, w, h});
  canvas.Pen().style = platform::TPenStyle::Solid;
  canvas.Pen().color = kMaskOutline;
  canvas.Brush().color = kMaskInterior;
  canvas.RoundRect(0, 0, w, h, rounding_, rounding_);

  double ox = 0;
  double oy = 0;
  double rw = w;
  double rh = h;
  if (shadeInParent_ && Parent()) {
    ox = Left();
    oy = Top();
    rw = Parent()->Width();
    rh = Parent()->Height();
  }
  const int half = rounding_ / 2;
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) {
      const TColor mask = canvas.Pixel(x, y);
      if (mask == kMaskInterior) {
        // t = ((x + ox) / rw + (y + oy) / rh) / 2 runs from 0 at the top-left to 1 at the far
        // corner. The middle of an unshaded panel is an even mix of fill1_ and fill2_.
        TColor c = BlendColour(fill1_, fill2_, 0, 2, (x + ox) / rw + (y + oy) / rh);
        // Each interior pixel draws three numbers, column by column. A private generator's
        // sequence is therefore consumed in a fixed order for a given size and shape.
        canvas.SetPixel(x, y, AddTextureNoise(c, texture_, generator_));
      } else if (mask == kMaskOutline) {
        // Outline pixels within rounding_ / 2 of the right or bottom edge get border2_; with
        // Rounding 10 and width 200, that is columns 195 and up.
        canvas.SetPixel(x, y, x < w - half && y < h - half ? border1_ : border2_);
      }
    }
  }
  bitmap_.SetTransparentColor(platform::kWhite);
  bitmap_.SetTransparent(true);
}

void TPaintedPanel::Paint() {
  if (panelDirty_) {
    GeneratePanel();
    panelDirty_ = false;
  }
  Canvas().Draw(0, 0, bitmap_);
  if (Designing()) DrawDesignFrame(Canvas(), Width(), Height());
}

}  // namespace corvane::controls
