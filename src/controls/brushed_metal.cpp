/*
 * Fills a windowless control with a generated brushed-metal bitmap. GenerateTexture lays
 * horizontal streaks of four colours picked by weight, then darkens them in diagonal bands. Paint
 * copies the bitmap to the screen. Every setter goes through MarkDirty, which only flags the
 * bitmap and invalidates. The texture is therefore rebuilt once, at the next Paint, however many
 * properties change before it.
 */
#include "controls/brushed_metal.h"

#include <algorithm>
#include <cstdint>

#include "controls/drawing_helpers.h"
#include "platform/float_convert.h"
#include "platform/random.h"
#include "platform/ui/raster/canvas.h"

namespace corvane::controls {

TBrushedMetal::TBrushedMetal(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(Left(), Top(), 200, 100);
  textureDirty_ = true;
}

void TBrushedMetal::MarkDirty() {
  textureDirty_ = true;
  Invalidate();
}

void TBrushedMetal::SetLight(TColor c) {
  light_ = c;
  MarkDirty();
}

void TBrushedMetal::SetMedLight(TColor c) {
  medLight_ = c;
  MarkDirty();
}

void TBrushedMetal::SetMedDark(TColor c) {
  medDark_ = c;
  MarkDirty();
}

void TBrushedMetal::SetDark(TColor c) {
  dark_ = c;
  MarkDirty();
}

void TBrushedMetal::SetShading(int v) {
  shading_ = v;
  MarkDirty();
}

void TBrushedMetal::SetQuantise(int v) {
  quantise_ = v;
  MarkDirty();
}

void TBrushedMetal::SetGenerator(platform::TRandomGenerator* generator) {
  generator_ = generator;
  MarkDirty();
}

void TBrushedMetal::GenerateTexture() {
  auto draw = [this](std::uint32_t n) {
    return generator_ ? generator_->Random(n) : platform::Random(n);
  };
  // Cumulative thresholds over the weights 9, 43, 43, 5 give t1 = 10, t2 = 53, t3 = 96 and total =
  // 101.
  const int t0 = 1;
  const int t1 = t0 + kShadeWeights[0];
  const int t2 = t1 + kShadeWeights[1];
  const int t3 = t2 + kShadeWeights[2];
  const int total = t3 + kShadeWeights[3];
  texture_.SetHeight(Height());
  texture_.SetWidth(Width());
  platform::TCanvas& canvas = texture_.Canvas();
  TColor current = light_;
  const int w = Width();
  const int h = Height();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::uint32_t k = draw(15);
      // A shade is chosen at the start of every row; elsewhere it is chosen only when this draw is
      // 0, which ends the current streak.
      if (k == 0 || x == 0) {
        // If draw(n) yields 0..n-1, r runs from 1 to 101: 97..101 picks Dark, 54..96 MedDark,
        // 11..53 MedLight and 2..10 Light, while 1 matches no branch and keeps the current shade.
        const int r = static_cast<int>(draw(static_cast<std::uint32_t>(total))) + 1;
        if (r > t3) {
          current = dark_;
        } else if (r > t2) {
          current = medDark_;
        } else if (r > t1) {
          current = medLight_;
        } else if (r > t0) {
          current = light_;
        }
      }
      // The band grows along the diagonal: at x = 100, y = 50 in a 200 x 100 control it is
      // round(1.0 * 10) = 10, so with Shading 4 each channel drops by 40, e.g. 247 to 207.
      const std::int64_t band = platform::RoundToInt(
          (static_cast<double>(x) / w + static_cast<double>(y) / h) * quantise_);
      const std::int64_t s = band * shading_;
      // Darken by s, never below 0; a negative s lightens, never above 255.
      auto shade = [s](std::uint8_t byte) {
        return static_cast<std::uint8_t>(std::clamp<std::int64_t>(byte - s, 0, 255));
      };
      canvas.SetPixel(
          x, y,
          platform::MakeColour(shade(platform::RedOf(current)), shade(platform::GreenOf(current)),
                               shade(platform::BlueOf(current))));
    }
  }
}

void TBrushedMetal::Paint() {
  if (textureDirty_) {
    GenerateTexture();
    textureDirty_ = false;
  }
  Canvas().Draw(0, 0, texture_);
  if (OnPaint) OnPaint(nullptr);
  if (Designing()) DrawDesignFrame(Canvas(), Width(), Height());
}

}  // namespace corvane::controls
