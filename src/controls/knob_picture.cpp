// Building the knob's static face: background, scale labels, body bitmap,
// tick marks. Everything is drawn into the cached picture bitmap.
#include <cmath>
#include <cstdlib>

#include "controls/drawing_helpers.h"
#include "controls/rubber_knob.h"
#include "platform/float_convert.h"
#include "platform/ui/raster/canvas.h"
#include "platform/ui/raster/text_renderer.h"

namespace corvane::controls {

using platform::RoundToInt;
using platform::TCanvas;

namespace {

// True when the whole text reads as a decimal number: an optional sign,
// digits with an optional fraction, an optional exponent.
bool IsDecimalNumber(const std::string& s) {
  // Examples: "10", "-2.5e3", ".5" and "5." pass; "", "Off" (no mantissa digits) and "1e" (no
  // exponent digits) fail.
  std::size_t i = 0;
  const std::size_t n = s.size();
  auto digits = [&] {
    const std::size_t start = i;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
    return i - start;
  };
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t mantissa = digits();
  if (i < n && s[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == n;
}

}  // namespace

// The tests run from the highest angle down. The four entries become the tick's top-left,
// top-right, bottom-left and bottom-right pixels in DrawTick; e.g. above 330 degrees the tick is a
// checkerboard of soft and full colour.
std::array<TColor, 4> TRubberKnob::TickColours(int degrees, TColor colour, TColor soft) {
  if (degrees > 330) return {soft, colour, soft, colour};
  if (degrees >= 301) return {soft, soft, soft, colour};
  if (degrees >= 296) return {soft, soft, colour, colour};
  return {colour, colour, colour, colour};
}

void TRubberKnob::BuildPicture() {
  centreX_ = Width() / 2;
  centreY_ = Height() / 2;
  TCanvas& canvas = picture_.Canvas();
  canvas.Brush().style = platform::TBrushStyle::Solid;
  // Filling with transColour_ makes every pixel left unpainted below transparent, because Paint
  // gives the bitmap that transparent colour.
  canvas.Brush().color = transColour_;
  canvas.FillRect({0, 0, Width(), Height()});
  canvas.Brush().style = platform::TBrushStyle::Clear;
  canvas.Font() = Font();

  if (labels_) {
    const int n = labels_->Count();
    for (int i = 0; i < n; ++i) {
      const TArcPoint a = PointOnArc(static_cast<float>(i), n, textRadius_, true);
      const std::string& text = labels_->Strings(i);
      int nudge = 0;
      // Only a non-numeric label at either end of the scale is nudged. The nudge is the wider of
      // the two end labels times botLabNudge_, rightwards for the first label and leftwards for
      // the last.
      if ((i == 0 || i == n - 1) && !IsDecimalNumber(text)) {
        const int m = std::max(canvas.TextWidth(labels_->Strings(0)),
                               canvas.TextWidth(labels_->Strings(n - 1)));
        nudge = RoundToInt(m * static_cast<double>(botLabNudge_));
        if (i != 0) nudge = -nudge;
      }
      // Unit direction from the centre to the label, with y flipped so that up is positive.
      const float dirX = static_cast<float>(static_cast<double>(a.x - centreX_) / textRadius_);
      const float dirY = static_cast<float>(static_cast<double>(centreY_ - a.y) / textRadius_);
      DrawLabel({a.x, a.y}, text, nudge, dirX, dirY);
    }
  }

  if (diameter_ > 0 && mainImage_ && disabledImage_) CompositeBody();

  // A colour 30% of the way from the shadow towards the main colour, used for the softened pixels
  // of ticks.
  const TColor soft = BlendColour(shadow_, colour_, 0, 1, 0.3);
  for (int i = 0; i < ticks_; ++i) {
    TArcPoint p = PointOnArc(static_cast<float>(i), ticks_, tickRadius_, false);
    // PointOnArc can return negative angles; adding one turn brings them into the range
    // TickColours tests.
    if (p.degrees < 0) p.degrees += 360;
    // A space at position i of showTicks_ draws that tick as a single pixel. A shorter string, or
    // any other character, gives the full tick.
    const bool small = showTicks_.size() >= static_cast<std::size_t>(i) + 1 &&
                       showTicks_[static_cast<std::size_t>(i)] == ' ';
    if (small) {
      canvas.SetPixel(p.x, p.y, colour_);
    } else {
      DrawTick({p.x, p.y}, TickColours(p.degrees, colour_, soft));
    }
  }

  RebuildShimmerList();
  SetValue(value_);
}

void TRubberKnob::DrawLabel(TPoint anchor, const std::string& text, int nudge, float dirX,
                            float dirY) {
  if (text.empty()) return;
  TCanvas& canvas = picture_.Canvas();
  const platform::TTextExtent extent = canvas.TextExtent(text);
  const int w = extent.width;
  const int h = extent.height;
  const int length = platform::CodePointCount(text);
  // cw estimates the width of one character; a one-character label counts as 0.9 of its full
  // width.
  const int cw = length == 1 ? RoundToInt(0.9 * w) : RoundToInt(static_cast<double>(w) / length);
  int top = anchor.y - h / 2;
  const int labelCount = labels_ ? labels_->Count() : 0;
  // On the sides, labels longer than two code points, or on a scale with an odd number of labels,
  // are aligned by their inner edge. All others stay centred on the anchor.
  const bool sideAligned = length > 2 || labelCount % 2 != 0;
  const double ax = std::fabs(static_cast<double>(dirX));
  int left = anchor.x - w / 2;
  if (dirX < -0.01) {
    // On the left side the text ends at the anchor, pulled back by up to one character width the
    // more horizontal its direction is.
    if (sideAligned) left = anchor.x - w + RoundToInt(ax * cw);
  } else if (dirX > 0.01) {
    if (sideAligned) left = anchor.x - RoundToInt(ax * cw);
  }
  // Labels below the centre move up by (1 - |dirY|) * 0.2 * h. For h = 15 and dirY = -0.6 that is
  // round(1.2) = 1 pixel; a label straight down does not move.
  if (dirY < 0) top -= RoundToInt((1.0 - std::fabs(static_cast<double>(dirY))) * 0.2 * h);
  const bool off = text == "Off";
  if (off) canvas.Font().bold = true;
  left += nudge;
  // The highlight (up-left) and shadow (down-right) copies are drawn first, so the main text lands
  // on top of them.
  if (doHilight_) {
    canvas.Font().color = hilight_;
    canvas.TextOut(left - 1, top - 1, text);
  }
  if (doShadow_) {
    canvas.Font().color = shadow_;
    canvas.TextOut(left + 1, top + 1, text);
  }
  canvas.Font().color = colour_;
  canvas.TextOut(left, top, text);
  if (off) canvas.Font().bold = false;
}

void TRubberKnob::CompositeBody() {
  if (!mainImage_ || !disabledImage_) return;
  TCanvas& canvas = picture_.Canvas();
  const int half = diameter_ / 2;
  // Pixels with both offsets beyond tickRadius_ / sqrt 2 lie outside the tick circle, so only
  // there can the body reach the tick ring.
  const int limit = RoundToInt(tickRadius_ / std::sqrt(2.0));
  const TBitmap& main = mainImage_->Picture();
  const TBitmap& source = Enabled() ? main : disabledImage_->Picture();
  for (int x = 0; x < main.Width(); ++x) {
    for (int y = 0; y < main.Height(); ++y) {
      const int tx = centreX_ - half + x;
      const int ty = centreY_ - half + y;
      const int ax = std::abs(x - half);
      const int ay = std::abs(y - half);
      if (ax > limit && ay > limit) {
        const float d = static_cast<float>(
            std::sqrt(static_cast<double>(ax) * ax + static_cast<double>(ay) * ay));
        if (tickRadius_ - 2 < d && d < tickRadius_ + 2) {
          const TColor current = canvas.Pixel(tx, ty);
          if (current == colour_ || (doHilight_ && current == hilight_) ||
              (doShadow_ && current == shadow_)) {
            continue;  // keep text already drawn where a square body reaches the tick ring
          }
        }
      }
      // Read bounds-checked: a source smaller than the main image reports
      // no pixel past its edge, and nothing is written there.
      const TColor c = source.Pixel(x, y);
      // White and missing pixels leave what the picture already holds.
      if (c == platform::kNoPixel || c == platform::kWhite) continue;
      canvas.SetPixel(tx, ty, c);
    }
  }
}

void TRubberKnob::DrawTick(TPoint p, const std::array<TColor, 4>& colours) {
  TCanvas& canvas = picture_.Canvas();
  // With a shadow but no highlight, the tick shifts up-left by one pixel. A tick at (50, 50) then
  // covers 49..50 and its shadow covers 50..51.
  const int d = doShadow_ && !doHilight_ ? -1 : 0;
  const int bx = p.x + d;
  const int by = p.y + d;
  auto block = [&canvas](int x, int y, TColor c) {
    canvas.SetPixel(x, y, c);
    canvas.SetPixel(x + 1, y, c);
    canvas.SetPixel(x, y + 1, c);
    canvas.SetPixel(x + 1, y + 1, c);
  };
  // The 2x2 tick is drawn last, over the offset blocks, so only a one-pixel L of each block stays
  // visible.
  if (doHilight_) block(bx - 1, by - 1, hilight_);
  if (doShadow_) block(bx + 1, by + 1, shadow_);
  canvas.SetPixel(bx, by, colours[0]);
  canvas.SetPixel(bx + 1, by, colours[1]);
  canvas.SetPixel(bx, by + 1, colours[2]);
  canvas.SetPixel(bx + 1, by + 1, colours[3]);
}

}  // namespace corvane::controls
