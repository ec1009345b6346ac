// The picture of a separation map: a plot of cells (time across, frequency
// up on a logarithmic axis), each coloured by the share of the input that
// the effect removed (Remove) or kept (Isolate) and darkened where the
// input was quiet, with labelled axes, a colour bar and a title. Text goes
// through the platform layer's canvas (FreeType, face "Arial"). Any thread
// (each call draws on its own bitmap).
#pragma once

#include <string>
#include <vector>

#include "platform/ui/raster/bitmap.h"
#include "platform/ui/raster/colour.h"

namespace corvane::cli {

// Where the parts of the picture go for a picture size.
struct MapLayout {
  int width = 0;
  int height = 0;
  int fontPixels = 0;
  platform::TRect plot;       // the cells; one cell per pixel
  platform::TRect colourBar;  // the scale of the shares
};

// The smallest and largest pictures that are drawn.
inline constexpr int kMinMapWidth = 400;
inline constexpr int kMinMapHeight = 240;
inline constexpr int kMaxMapWidth = 8000;
inline constexpr int kMaxMapHeight = 4000;

MapLayout LayOutMap(int width, int height);

// Input and output power per cell; cell (column, row) is at
// [row * columns + column], row 0 the lowest band.
struct MapCells {
  int columns = 0;
  int rows = 0;
  std::vector<double> input;
  std::vector<double> output;
  double lowHz = 50.0;        // the bottom edge of row 0
  double highHz = 22050.0;    // the top edge of the last row (the Nyquist frequency)
  double startSeconds = 0.0;  // time at the left edge
  double seconds = 0.0;       // time across the plot
};

struct MapText {
  std::string title;     // the first line: the files
  bool isolate = false;  // the colour is the share kept (else removed)
  bool refined = false;  // of the refined output: what its mask did
};

// The colour of a share in 0..1 at full level: blue (0) through grey to
// orange (1).
platform::TColor ShareColour(double share);

// The share a cell shows: removed = 1 - out/in (Remove) or kept = out/in
// (Isolate), held within 0..1.
double CellShare(double input, double output, bool isolate);

// The picture row (y) whose band holds `hz`.
int MapRowOf(const MapLayout& layout, const MapCells& cells, double hz);

// Draws the whole picture on a bitmap of the layout's size.
void DrawSeparationMap(const MapCells& cells, const MapLayout& layout, const MapText& text,
                       platform::TBitmap& picture);

}  // namespace corvane::cli
