/*
 * Provides a per-channel linear blend between two colours and the dotted frame drawn around
 * controls at design time.
 */
#include "controls/drawing_helpers.h"

#include "platform/float_convert.h"

namespace corvane::controls {

using platform::TruncToInt;

TColor BlendColour(TColor c1, TColor c2, double x0, double x1, double x) {
  // Equal end points would divide by zero, so they give c1 instead.
  const double t = x1 == x0 ? 0.0 : (x - x0) / (x1 - x0);
  auto channel = [t](std::uint8_t a, std::uint8_t b) {
    // Example: red 0 blended towards 255 at t = 0.3 gives 76.5, truncated to 76.
    const int v = TruncToInt(a + (static_cast<double>(b) - a) * t);
    return static_cast<std::uint8_t>(static_cast<unsigned>(v) & 0xFF);
  };
  return platform::MakeColour(channel(platform::RedOf(c1), platform::RedOf(c2)),
                              channel(platform::GreenOf(c1), platform::GreenOf(c2)),
                              channel(platform::BlueOf(c1), platform::BlueOf(c2)));
}

void DrawDesignFrame(platform::TCanvas& canvas, int w, int h) {
  canvas.Pen().color = platform::kBlack;
  canvas.Pen().style = platform::TPenStyle::Dot;
  canvas.Polyline({{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {0, h - 1}, {0, 0}});
  // Restores the solid pen for later drawing on the same canvas; the pen colour stays black.
  canvas.Pen().style = platform::TPenStyle::Solid;
}

}  // namespace corvane::controls
