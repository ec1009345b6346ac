#include "controls/artwork.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/float_convert.h"
#include "platform/ui/raster/canvas.h"

namespace corvane::controls {

using platform::MakeColour;
using platform::RoundToInt;
using platform::TBitmap;
using platform::TColor;

namespace {

std::uint8_t Clamp8(double v) {
  return static_cast<std::uint8_t>(std::clamp(RoundToInt(v), 0, 255));
}

TColor Shade(TColor c, double factor) {
  return MakeColour(Clamp8(platform::RedOf(c) * factor), Clamp8(platform::GreenOf(c) * factor),
                    Clamp8(platform::BlueOf(c) * factor));
}

TColor Grey(TColor c) {
  const double y =
      0.3 * platform::RedOf(c) + 0.59 * platform::GreenOf(c) + 0.11 * platform::BlueOf(c);
  return MakeColour(Clamp8(y), Clamp8(y), Clamp8(y));
}

// Light from the top left: 1.25 at the top-left edge, 0.75 at the far side.
double Lighting(double dx, double dy, double radius) {
  return 1.0 - 0.25 * (dx + dy) / (radius * std::sqrt(2.0));
}

// The shadow under the logo and the pi sign, as under the knob legends.
constexpr TColor kLegendShadow = MakeColour(80, 80, 80);

// Draws a shape twice, its shadow one pixel right and down, then the shape
// itself over it. shape(plot) calls plot(x, y) for every pixel it covers.
template <typename Shape>
void WithShadow(TBitmap& bitmap, TColor colour, TColor shadow, Shape&& shape) {
  shape([&](int x, int y) { bitmap.SetPixel(x + 1, y + 1, shadow); });
  shape([&](int x, int y) { bitmap.SetPixel(x, y, colour); });
}

}  // namespace

void DrawKnobFace(TBitmap& bitmap, KnobRing ring, bool disabled) {
  bitmap.SetSize(45, 45);
  bitmap.Fill(platform::kWhite);
  // The knob lays the face's (21, 21) on its own centre (half of its
  // 42-pixel body), where the tick ring and the dot's orbit are centred.
  const double c = 21.0;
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
        colour = Shade(capColour, Lighting(-dx, -dy, inner) * 0.95);  // the cap is dished
      }
      if (disabled) colour = Shade(Grey(colour), 1.1);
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
      if (x == 1 || y == 1) light = down ? 0.8 : 1.25;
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
      if (!corner) bitmap.SetPixel(x, y, (x + y <= 4) ? 0xFFFFFF : 0xD8D8D8);
    }
  }
}

void DrawShimmer(TBitmap& bitmap, int frame) {
  bitmap.SetSize(28, 28);
  bitmap.Fill(kArtworkKey);
  // A short bright arc on the cap's upper left, its centre moving a little
  // from frame to frame.
  const double c = 13.5;
  const double angle = (130.0 + 12.0 * frame) * std::numbers::pi / 180.0;
  for (int y = 0; y < 28; ++y) {
    for (int x = 0; x < 28; ++x) {
      const double dx = x - c;
      const double dy = c - y;
      const double r = std::sqrt(dx * dx + dy * dy);
      if (r < 9.5 || r > 12.0) continue;
      double diff = std::atan2(dy, dx) - angle;
      while (diff > std::numbers::pi) diff -= 2 * std::numbers::pi;
      while (diff < -std::numbers::pi) diff += 2 * std::numbers::pi;
      const double spread = std::fabs(diff);
      if (spread > 0.45) continue;
      bitmap.SetPixel(x, y, spread < 0.2 ? 0xE0FFE0 : 0x90E090);
    }
  }
}

void DrawRecess(TBitmap& bitmap, int width, int height, int shownWidth) {
  bitmap.SetSize(width, height);
  bitmap.Fill(platform::kBlack);
  if (bitmap.Width() <= 0 || bitmap.Height() <= 0) return;
  const int right = std::clamp(shownWidth, 1, bitmap.Width()) - 1;
  const int bottom = bitmap.Height() - 1;
  // Outer ring, then inner ring: the top and left walls are in shadow, the
  // bottom and right walls catch the light; the two corners where they meet
  // take the colour between.
  constexpr TColor kShadowed[2] = {0x383838, 0x1C1C1C};
  constexpr TColor kLit[2] = {0x7C7C7C, 0x464646};
  constexpr TColor kCorner[2] = {0x5A5A5A, 0x313131};
  for (int ring = 0; ring < 2; ++ring) {
    const int l = ring;
    const int t = ring;
    const int r = right - ring;
    const int b = bottom - ring;
    if (r < l || b < t) break;
    for (int x = l; x <= r; ++x) {
      bitmap.SetPixel(x, t, kShadowed[ring]);
      bitmap.SetPixel(x, b, kLit[ring]);
    }
    for (int y = t; y <= b; ++y) {
      bitmap.SetPixel(l, y, kShadowed[ring]);
      bitmap.SetPixel(r, y, kLit[ring]);
    }
    if (r > l && b > t) {
      bitmap.SetPixel(r, t, kCorner[ring]);
      bitmap.SetPixel(l, b, kCorner[ring]);
    }
  }
}

void DrawLcdStrip(TBitmap& bitmap) {
  constexpr int kWidth = 182;
  constexpr int kHeight = 18;
  bitmap.SetSize(kWidth, kHeight);
  bitmap.Fill(platform::kBlack);
  constexpr TColor kUpper = 0x383838;  // top and left, in shadow
  constexpr TColor kLower = 0x585858;  // bottom and right
  for (int x = 0; x < kWidth; ++x) {
    bitmap.SetPixel(x, 0, kUpper);
    bitmap.SetPixel(x, kHeight - 2, kLower);
    bitmap.SetPixel(x, kHeight - 1, kLower);
  }
  for (int y = 1; y < kHeight - 2; ++y) {
    bitmap.SetPixel(0, y, kUpper);
    bitmap.SetPixel(kWidth - 2, y, kLower);
    bitmap.SetPixel(kWidth - 1, y, kLower);
  }
}

void DrawScrewHead(TBitmap& bitmap) {
  bitmap.SetSize(12, 12);
  bitmap.Fill(kArtworkKey);
  const double c = 5.5;
  const TColor steel = MakeColour(160, 164, 170);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) {
      const double dx = x - c;
      const double dy = y - c;
      const double r = std::sqrt(dx * dx + dy * dy);
      if (r > 5.9) continue;
      TColor colour = 0;
      if (r > 4.9) {
        colour = Shade(steel, 0.55 * Lighting(dx, dy, 5.9));  // the rim, darker
      } else {
        // A shallow dome: brightest up and to the left of the centre.
        const double hx = dx + 1.6;
        const double hy = dy + 1.6;
        const double spot = std::exp(-(hx * hx + hy * hy) / 6.0);
        colour = Shade(steel, Lighting(dx, dy, 4.9) * 0.92 + 0.3 * spot);
      }
      // The slot, corner to corner from bottom left to top right: its upper
      // wall is in shadow, its lower edge catches the light.
      const double across = (dx + dy) / std::sqrt(2.0);
      const double along = (dx - dy) / std::sqrt(2.0);
      if (std::fabs(along) < 3.9) {
        if (std::fabs(across) < 0.75) {
          colour = MakeColour(40, 42, 46);
        } else if (across >= 0.75 && across < 1.45) {
          colour = Shade(steel, 1.3);
        }
      }
      bitmap.SetPixel(x, y, colour);
    }
  }
}

void DrawLogo(TBitmap& bitmap) {
  bitmap.SetSize(147, 37);
  bitmap.Fill(kArtworkKey);
  constexpr TColor kInk = platform::kWhite;
  // The mark: five sound bars with rounded ends, symmetric about the middle
  // one, which is wider and hollow: the centre taken out of the sound.
  struct TBar {
    int left, width, height;
  };
  constexpr TBar kBars[5] = {{2, 4, 10}, {8, 4, 20}, {14, 6, 30}, {22, 4, 20}, {28, 4, 10}};
  constexpr int kMiddle = 18;  // the row the bars are centred on
  auto mark = [&](auto&& plot) {
    for (const TBar& bar : kBars) {
      const int top = kMiddle - bar.height / 2;
      const int bottom = top + bar.height - 1;
      const int right = bar.left + bar.width - 1;
      for (int y = top; y <= bottom; ++y) {
        for (int x = bar.left; x <= right; ++x) {
          const bool endRow = y == top || y == bottom;
          const bool side = x == bar.left || x == right;
          if (endRow && side) continue;  // rounded ends
          plot(x, y);
        }
      }
    }
  };
  WithShadow(bitmap, kInk, kLegendShadow, mark);
  // Hollow out the middle bar: its inside shows the ground, with the
  // shadow of its left and top walls.
  const TBar& hollow = kBars[2];
  const int hollowTop = kMiddle - hollow.height / 2;
  for (int y = hollowTop + 1; y < hollowTop + hollow.height - 1; ++y) {
    for (int x = hollow.left + 1; x < hollow.left + hollow.width - 1; ++x) {
      const bool shadowed = x == hollow.left + 1 || y == hollowTop + 1;
      bitmap.SetPixel(x, y, shadowed ? kLegendShadow : kArtworkKey);
    }
  }
  // The name, in bold.
  platform::TCanvas& canvas = bitmap.Canvas();
  canvas.Brush().style = platform::TBrushStyle::Clear;
  canvas.Font().name = "Arial";
  canvas.Font().height = -26;
  canvas.Font().bold = true;
  constexpr int kTextLeft = 38;
  constexpr int kTextTop = 3;
  canvas.Font().color = kLegendShadow;
  canvas.TextOut(kTextLeft + 1, kTextTop + 1, "Corvane");
  canvas.Font().color = kInk;
  canvas.TextOut(kTextLeft, kTextTop, "Corvane");
}

void DrawPiSign(TBitmap& bitmap) {
  bitmap.SetSize(10, 9);
  bitmap.Fill(kArtworkKey);
  // Eight by eight pixels, as tall as the scale's digits: a bar over two
  // stems, the left one stepping out at its foot, the right one turning
  // right.
  static constexpr const char* kGlyph[8] = {
      "########", "..#..#..", "..#..#..", "..#..#..",
      "..#..#..", "..#..#..", ".#...#..", ".#....##",
  };
  auto pi = [&](auto&& plot) {
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        if (kGlyph[y][x] == '#') plot(x, y);
      }
    }
  };
  WithShadow(bitmap, MakeColour(251, 251, 251), kLegendShadow, pi);
}

}  // namespace corvane::controls
