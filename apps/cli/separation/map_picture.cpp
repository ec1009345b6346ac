/*
 * Renders a separation map as a bitmap. Each time-frequency cell is one pixel, coloured by the
 * share the effect removed or kept and darkened by its input level. Around the cells it draws a
 * frame, a title and legend, a logarithmic frequency axis, a time axis and a colour bar. LayOutMap
 * derives the font size and all margins from the picture's height. DrawSeparationMap then draws
 * into the layout's plot and bar rectangles. Cells are stored row by row at row × columns +
 * column, with row 0 at the bottom. MapRowOf uses the same logarithmic mapping to turn a frequency
 * into a pixel row.
 */
#include "separation/map_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/ui/raster/canvas.h"

namespace corvane::cli {
namespace {

using platform::MakeColour;
using platform::TColor;
using platform::TRect;

constexpr TColor kPage = MakeColour(255, 255, 255);
constexpr TColor kInk = MakeColour(20, 20, 20);
constexpr TColor kFrame = MakeColour(110, 110, 110);
// How far below the loudest cell a cell fades to black.
constexpr double kLevelRangeDb = 60.0;

// Rounds to the nearest integer and then clamps, so 300.4 becomes 255 and −3 becomes 0.
std::uint8_t Channel(double v) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// A factor of 0 gives black, and a factor of 1 leaves the colour as it is.
TColor Scaled(TColor c, double k) {
  return MakeColour(Channel(platform::RedOf(c) * k), Channel(platform::GreenOf(c) * k),
                    Channel(platform::BlueOf(c) * k));
}

void SetFont(platform::TCanvas& canvas, int pixels, bool bold) {
  canvas.Font().name = "Arial";
  canvas.Font().height = -pixels;
  canvas.Font().color = kInk;
  canvas.Font().bold = bold;
  // A clear brush draws text without painting a background box over the picture.
  canvas.Brush().style = platform::TBrushStyle::Clear;
}

void Text(platform::TCanvas& canvas, int x, int y, const std::string& text) {
  canvas.TextOut(x, y, text);
}

// Text whose right end is at x and whose middle is at y.
void TextRightMiddle(platform::TCanvas& canvas, int x, int y, const std::string& text) {
  const auto e = canvas.TextExtent(text);
  canvas.TextOut(x - e.width, y - e.height / 2, text);
}

void TextCentreTop(platform::TCanvas& canvas, int x, int y, const std::string& text) {
  canvas.TextOut(x - canvas.TextWidth(text) / 2, y, text);
}

// A horizontal or vertical rule, both ends included.
void Rule(platform::TBitmap& picture, int x0, int y0, int x1, int y1, TColor colour) {
  // Taking the minimum and maximum lets the two ends come in either order.
  for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y) {
    for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) picture.SetPixel(x, y, colour);
  }
}

std::string FrequencyLabel(double hz) {
  char text[16];
  if (hz >= 1000.0) {
    // %g drops trailing zeros: 2000 gives "2k", 1500 gives "1.5k" and 500 gives "500".
    std::snprintf(text, sizeof text, "%gk", hz / 1000.0);
  } else {
    std::snprintf(text, sizeof text, "%g", hz);
  }
  return text;
}

// "1:30", "0:07.5": minutes and seconds, with tenths when the step needs them.
std::string TimeLabel(double seconds, bool tenths) {
  // With tenths, 7.5 s gives total 75 and whole 7, shown as "0:07.5". Without tenths, 3725 s gives
  // "1:02:05".
  const long total = std::lround(seconds * (tenths ? 10.0 : 1.0));
  const long whole = tenths ? total / 10 : total;
  char text[48];
  int n = whole >= 3600 ? std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600,
                                        whole / 60 % 60, whole % 60)
                        : std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  // The tenth is appended only if the first part was written and left room for it.
  if (tenths && n > 0 && n < 40)
    std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), ".%ld", total % 10);
  return text;
}

double TimeStep(double seconds, int maxTicks) {
  static constexpr double kSteps[] = {0.1, 0.2, 0.5, 1,   2,   5,    10,   15,  30,
                                      60,  120, 300, 600, 900, 1800, 3600, 7200};
  for (double step : kSteps) {
    // Picks the smallest step that keeps the tick count within maxTicks. For example, 200 s with
    // 10 ticks allowed gives 30, because 15 would need 13.3 ticks.
    if (seconds / step <= maxTicks) return step;
  }
  // Anything longer than 7200 s per tick falls back to a four-hour step.
  return 14400.0;
}

}  // namespace

MapLayout LayOutMap(int width, int height) {
  MapLayout layout;
  layout.width = width;
  layout.height = height;
  // For example, an 800-pixel-tall picture gives f = 20. The clamp keeps f between 11 and 28.
  const int f = std::clamp(static_cast<int>(std::lround(height / 40.0)), 11, 28);
  layout.fontPixels = f;
  const int left = 4 * f;
  const int top = static_cast<int>(std::lround(3.8 * f));
  const int bottom = static_cast<int>(std::lround(3.4 * f));
  const int barWidth = f + f / 2;
  const int right = f + barWidth + static_cast<int>(std::lround(3.6 * f));
  // With f = 20, the margins are 80 on the left, 76 at the top, 68 at the bottom and 20 + 30 + 72
  // = 122 on the right.
  layout.plot = {left, top, width - right, height - bottom};
  // The bar sits f pixels to the right of the plot and spans the plot's height.
  layout.colourBar = {layout.plot.right + f, top, layout.plot.right + f + barWidth,
                      height - bottom};
  return layout;
}

TColor ShareColour(double share) {
  struct Stop {
    double at;
    double r, g, b;
  };
  // 0 maps to blue, 0.5 to grey and 1 to orange, blended linearly between the stops.
  static constexpr Stop kStops[] = {{0.0, 40, 100, 235}, {0.5, 150, 150, 150}, {1.0, 255, 145, 15}};
  // Non-finite shares count as 0, and everything is clamped to the range 0 to 1.
  const double s = std::clamp(std::isfinite(share) ? share : 0.0, 0.0, 1.0);
  const Stop& a = s <= 0.5 ? kStops[0] : kStops[1];
  const Stop& b = s <= 0.5 ? kStops[1] : kStops[2];
  // A share of 0.75 gives t = 0.5 between grey and orange, which is (203, 148, 83).
  const double t = (s - a.at) / (b.at - a.at);
  return MakeColour(Channel(a.r + t * (b.r - a.r)), Channel(a.g + t * (b.g - a.g)),
                    Channel(a.b + t * (b.b - a.b)));
}

double CellShare(double input, double output, bool isolate) {
  // No input, or NaN input, gives a share of 0.
  if (!(input > 0.0)) return 0.0;
  // Output above the input counts as fully kept.
  const double kept = std::clamp(output / input, 0.0, 1.0);
  return isolate ? kept : 1.0 - kept;
}

int MapRowOf(const MapLayout& layout, const MapCells& cells, double hz) {
  // For lowHz 20, highHz 20000 and 300 rows, 1000 Hz falls at 300 × ln 50 / ln 1000 ≈ 169.8, which
  // is row 169.
  const double row = cells.rows * std::log(hz / cells.lowHz) / std::log(cells.highHz / cells.lowHz);
  const int r = std::clamp(static_cast<int>(std::floor(row)), 0, cells.rows - 1);
  // Row 0 is at plot.bottom − 1, the same placement DrawSeparationMap uses for the cells.
  return layout.plot.bottom - 1 - r;
}

void DrawSeparationMap(const MapCells& cells, const MapLayout& layout, const MapText& text,
                       platform::TBitmap& picture) {
  picture.SetSize(layout.width, layout.height);
  picture.Fill(kPage);
  platform::TCanvas& canvas = picture.Canvas();
  const TRect& plot = layout.plot;
  const int f = layout.fontPixels;

  // The cells: colour by share, brightness by the input's level.
  double loudest = 0.0;
  // If every cell is 0, loudest stays 0 and every cell is drawn black.
  for (double e : cells.input) loudest = std::max(loudest, e);
  for (int row = 0; row < cells.rows; ++row) {
    for (int column = 0; column < cells.columns; ++column) {
      const std::size_t i =
          static_cast<std::size_t>(row) * static_cast<std::size_t>(cells.columns) +
          static_cast<std::size_t>(column);
      const double in = cells.input[i];
      double level = 0.0;
      if (in > 0.0 && loudest > 0.0) {
        // The loudest cell gets level 1, a cell 30 dB below it gets 0.5, and anything 60 dB or
        // more below gets 0.
        level = std::clamp(1.0 + 10.0 * std::log10(in / loudest) / kLevelRangeDb, 0.0, 1.0);
      }
      const TColor colour =
          Scaled(ShareColour(CellShare(in, cells.output[i], text.isolate)), level);
      // Each cell becomes one pixel, placed from the plot's left edge and up from its bottom.
      picture.SetPixel(plot.left + column, plot.bottom - 1 - row, colour);
    }
  }
  // Frame.
  canvas.Pen().color = kFrame;
  canvas.Brush().style = platform::TBrushStyle::Clear;
  // Zero corner radii make this a plain rectangle one pixel outside the plot.
  canvas.RoundRect(plot.left - 1, plot.top - 1, plot.right + 1, plot.bottom + 1, 0, 0);

  // Title and what the colours say.
  SetFont(canvas, f + f / 4, true);
  Text(canvas, plot.left, f / 3, text.title);
  SetFont(canvas, f, false);
  const std::string who = text.refined ? "the refinement's mask" : "the effect";
  // The legend is placed below the title, whose font is about a quarter larger.
  Text(canvas, plot.left, f / 3 + f + f / 2 + f / 4,
       "colour: the share of each time-frequency cell that " + who +
           (text.isolate ? " kept" : " removed") + "; darker: quieter in the input");

  // Frequency axis.
  static constexpr double kTicks[] = {50,   100,   200,   500,   1000,  2000,
                                      5000, 10000, 20000, 50000, 100000};
  for (double hz : kTicks) {
    // Only ticks inside the map's frequency range are drawn.
    if (hz < cells.lowHz || hz > cells.highHz) continue;
    const double row =
        cells.rows * std::log(hz / cells.lowHz) / std::log(cells.highHz / cells.lowHz);
    const int y = plot.bottom - static_cast<int>(std::lround(row));
    Rule(picture, plot.left - f / 3 - 1, y, plot.left - 2, y, kInk);
    TextRightMiddle(canvas, plot.left - f / 2 - 1, y, FrequencyLabel(hz));
  }
  TextRightMiddle(canvas, plot.left - f / 2 - 1, plot.top - f, "Hz");

  // Time axis.
  if (cells.seconds > 0.0) {
    // Allows about one tick per six font heights of width, and never fewer than 2.
    const int maxTicks = std::max(2, plot.Width() / (6 * f));
    const double step = TimeStep(cells.seconds, maxTicks);
    const bool tenths = step < 1.0;
    // The first tick is the first multiple of step at or after the start. With step 5, a start of
    // 12 gives 15 and a start of 15 gives 15.
    const double first = std::ceil(cells.startSeconds / step - 1e-9) * step;
    // The epsilon keeps a tick that falls exactly on the end.
    for (double t = first; t <= cells.startSeconds + cells.seconds + 1e-9; t += step) {
      const int x =
          plot.left +
          static_cast<int>(std::lround((t - cells.startSeconds) / cells.seconds * plot.Width()));
      // A tick that lands at the right edge is pulled back inside the plot.
      const int xt = std::min(x, plot.right - 1);
      Rule(picture, xt, plot.bottom + 1, xt, plot.bottom + f / 3 + 1, kInk);
      TextCentreTop(canvas, xt, plot.bottom + f / 2 + 1, TimeLabel(t, tenths));
    }
  }
  TextCentreTop(canvas, (plot.left + plot.right) / 2, plot.bottom + 2 * f + f / 4,
                "time (minutes:seconds)");

  // Colour bar, 0 at the bottom.
  const TRect& bar = layout.colourBar;
  for (int y = bar.top; y < bar.bottom; ++y) {
    // The share runs from near 1 at the top to near 0 at the bottom, sampled at each pixel's
    // middle.
    const double share = 1.0 - (y - bar.top + 0.5) / bar.Height();
    const TColor colour = ShareColour(share);
    for (int x = bar.left; x < bar.right; ++x) picture.SetPixel(x, y, colour);
  }
  canvas.Pen().color = kFrame;
  canvas.RoundRect(bar.left - 1, bar.top - 1, bar.right + 1, bar.bottom + 1, 0, 0);
  for (int percent = 0; percent <= 100; percent += 25) {
    // For a bar 400 pixels tall, 25% sits 100 pixels above the bottom.
    const int y = bar.bottom - static_cast<int>(std::lround(percent / 100.0 * bar.Height()));
    // The 0% tick would land one pixel below the bar, so it is clamped onto the bar's last row.
    const int yy = std::min(y, bar.bottom - 1);
    Rule(picture, bar.right + 1, yy, bar.right + f / 3 + 1, yy, kInk);
    const std::string label = std::to_string(percent) + "%";
    const auto e = canvas.TextExtent(label);
    canvas.TextOut(bar.right + f / 2 + 2, yy - e.height / 2, label);
  }
  // The heading sits above the bar, shifted f pixels to the right of the bar's middle.
  TextCentreTop(canvas, (bar.left + bar.right) / 2 + f, bar.top - f - f / 2,
                text.isolate ? "kept" : "removed");
}

}  // namespace corvane::cli
