/*
 * Draws the gallery's control pictures pixel by pixel, with no stored images. Each drawing
 * function sets the bitmap's size, fills a ground, then picks each pixel's colour from its
 * distance to a centre or its position on an edge. Four small helpers share the colour work:
 * Clamp8 rounds and clamps a channel, Shade scales all three channels, Grey gives a weighted
 * luminance, and Lighting gives a brightness factor that falls from the top-left to the
 * bottom-right.
 */
#include "artwork.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/float_convert.h"

namespace corvane::gallery {

using platform::MakeColour;
using platform::RoundToInt;
using platform::TBitmap;
using platform::TColor;

namespace {

// Rounds, then clamps to 0..255, so a factor above 1 saturates instead of wrapping: 200 * 1.3 =
// 260 gives 255.
std::uint8_t Clamp8(double v) { return static_cast<std::uint8_t>(std::clamp(RoundToInt(v), 0, 255)); }

TColor Shade(TColor c, double factor) {
  return MakeColour(Clamp8(platform::RedOf(c) * factor), Clamp8(platform::GreenOf(c) * factor),
                    Clamp8(platform::BlueOf(c) * factor));
}

TColor Grey(TColor c) {
  // Weights 0.3, 0.59 and 0.11 add up to 1, so a grey colour keeps its level.
  const double y = 0.3 * platform::RedOf(c) + 0.59 * platform::GreenOf(c) + 0.11 * platform::BlueOf(c);
  return MakeColour(Clamp8(y), Clamp8(y), Clamp8(y));
}

// Light from the top left: 1.25 at the top-left edge, 0.75 at the far side.
double Lighting(double dx, double dy, double radius) { return 1.0 - 0.25 * (dx + dy) / (radius * std::sqrt(2.0)); }

}  // namespace

// Ring, groove and cap are chosen by the radius from (22, 22). Pixel (0, 22) has r = 22 > 21.5 and
// keeps the ground; r in (15.5, 21.5] is ring; (14.5, 15.5] is groove; below that is cap.
void DrawKnobFace(TBitmap& bitmap, KnobRing ring, bool disabled) {
  bitmap.SetSize(45, 45);
  bitmap.Fill(platform::kWhite);
  const double c = 22.0;
  const double outer = 21.5;
  const double inner = 15.5;
  TColor ringColour = 0x909090;
  if (ring == KnobRing::Light) ringColour = 0xC8C8C8;
  if (ring == KnobRing::Dark) ringColour = 0x505050;
  const TColor capColour = 0x30A030;
  for (int y = 0; y < 45; ++y) {
    for (int x = 0; x < 45; ++x) {
      const double dx = x - c;
      const double dy = y - c;
      const double r = std::sqrt(dx * dx + dy * dy);
      if (r > outer) continue;
      TColor colour = 0;
      if (r > inner) {
        colour = Shade(ringColour, Lighting(dx, dy, outer));
      } else if (r > inner - 1.0) {
        colour = Shade(ringColour, 0.55);  // the groove between ring and cap
      } else {
        // Negating dx and dy lights the cap from the opposite side to the ring, from 0.95 * 1.25
        // down to 0.95 * 0.75.
        colour = Shade(capColour, Lighting(-dx, -dy, inner) * 0.95);  // the cap is dished
      }
      if (disabled) colour = Shade(Grey(colour), 1.1);
      // Keeps face pixels apart from the white ground, which is the bottom-left corner colour.
      if (colour == platform::kWhite) colour = 0xFEFEFE;  // white is the background
      bitmap.SetPixel(x, y, colour);
    }
  }
}

void DrawLedFace(TBitmap& bitmap, LedFace face) {
  bitmap.SetSize(24, 34);
  const bool down = face == LedFace::DownOff || face == LedFace::DownOn;
  const bool disabled = face == LedFace::DisabledOff || face == LedFace::DisabledOn;
  const bool lit = face == LedFace::UpOn || face == LedFace::DownOn || face == LedFace::DisabledOn;
  TColor body = down ? 0x686868 : 0x989898;
  if (disabled) body = 0xD0D0D0;
  bitmap.Fill(0x101010);  // the recess behind the cap
  for (int y = 1; y < 33; ++y) {
    for (int x = 1; x < 23; ++x) {
      double light = 1.0;
      // Right and bottom come after top and left, so corner (1, 32) takes the later factor.
      if (x == 1 || y == 1) light = down ? 0.8 : 1.25;
      // The factors are swapped between up and down, so a pressed cap looks sunk: top-left 1.25
      // and bottom-right 0.7 when up, 0.8 and 1.15 when down.
      if (x == 22 || y == 32) light = down ? 1.15 : 0.7;
      bitmap.SetPixel(x, y, Shade(body, light));
    }
  }
  // The lamp: a round window near the top.
  const double cx = 11.5;
  const double cy = down ? 9.5 : 9.0;
  TColor lamp = lit ? 0x2020FF : 0x101060;
  if (disabled) lamp = lit ? 0x8080E0 : 0x9090A0;
  for (int y = 0; y < 34; ++y) {
    for (int x = 0; x < 24; ++x) {
      // The half-pixel offsets cancel, so dx = x - cx. A pressed lamp sits half a pixel lower.
      const double dx = x + 0.5 - (cx + 0.5);
      const double dy = y + 0.5 - (cy + 0.5);
      const double r = std::sqrt(dx * dx + dy * dy);
      if (r <= 4.6) {
        const double glow = lit && r < 2.0 ? 1.25 : 1.0;
        bitmap.SetPixel(x, y, Shade(lamp, glow));
      } else if (r <= 5.6) {
        bitmap.SetPixel(x, y, Shade(body, 0.5));
      }
    }
  }
  // Three grip lines on the lower half.
  for (int line = 0; line < 3; ++line) {
    // Rows 20, 24 and 28, or one lower when pressed. Each groove is a dark line with a light line
    // under it.
    const int y = 20 + 4 * line + (down ? 1 : 0);
    for (int x = 6; x < 18; ++x) {
      bitmap.SetPixel(x, y, Shade(body, 0.7));
      bitmap.SetPixel(x, y + 1, Shade(body, 1.2));
    }
  }
}

void DrawDot(TBitmap& bitmap) {
  bitmap.SetSize(6, 6);
  bitmap.Fill(platform::kBlack);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) {
      const bool corner = (x == 0 || x == 5) && (y == 0 || y == 5);
      // The four corners keep the black ground. Pixels with x + y <= 4 form a white upper-left
      // part; the rest are a lighter grey.
      if (!corner) bitmap.SetPixel(x, y, (x + y <= 4) ? 0xFFFFFF : 0xD8D8D8);
    }
  }
}

void DrawShimmer(TBitmap& bitmap, int frame) {
  constexpr TColor kKey = 0xFF00FF;
  bitmap.SetSize(28, 28);
  bitmap.Fill(kKey);
  // A short bright arc on the cap's upper left, its centre moving a little
  // from frame to frame.
  const double c = 13.5;
  // Frames 0 to 3 put the arc's centre at 130, 142, 154 and 166 degrees, counted anticlockwise
  // from the right, because dy grows upwards.
  const double angle = (130.0 + 12.0 * frame) * std::numbers::pi / 180.0;
  for (int y = 0; y < 28; ++y) {
    for (int x = 0; x < 28; ++x) {
      const double dx = x - c;
      const double dy = c - y;
      const double r = std::sqrt(dx * dx + dy * dy);
      if (r < 9.5 || r > 12.0) continue;
      // Brought into [-pi, pi], so an arc near 180 degrees also catches pixels just past it.
      double diff = std::atan2(dy, dx) - angle;
      while (diff > std::numbers::pi) diff -= 2 * std::numbers::pi;
      while (diff < -std::numbers::pi) diff += 2 * std::numbers::pi;
      const double spread = std::fabs(diff);
      if (spread > 0.45) continue;
      bitmap.SetPixel(x, y, spread < 0.2 ? 0xE0FFE0 : 0x90E090);
    }
  }
}

}  // namespace corvane::gallery
