// The separation map of a processed file (`corvane process --map FILE.png`):
// the short-time spectra of the input excerpt and of the aligned output are
// compared cell by cell (time across, log frequency from 50 Hz to the
// Nyquist frequency up) and drawn as a picture of what the effect removed
// (Remove) or kept (Isolate); of a refined output, what the refinement's
// mask removed or kept. The spectra are the command line's own (a Hann
// window of about 93 ms, a quarter of it apart, closer for short files so
// that every column of the picture has frames of its own); memory is the
// picture's cells and two windows, whatever the length. Any thread (each
// call opens its own files); it polls Ctrl-C.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "separation/map_picture.h"
#include "audio/safe_output.h"

namespace corvane::cli {

struct MapSize {
  int width = 1200;
  int height = 600;
};

// "1200x600" within kMinMap* .. kMaxMap*, or none.
std::optional<MapSize> ParseMapSize(std::string_view text);

struct MapJob {
  std::string input;            // the processed file
  std::int64_t startFrame = 0;  // where the processed excerpt began in it
  std::int64_t frames = 0;      // the excerpt's length (= the output's)
  std::string output;           // the aligned output
  bool isolate = false;
  bool refined = false;  // the output went through the refinement stage
  MapSize size;
  std::string title;  // the first line of the picture
};

// The window length of the short-time spectra at a sample rate: 4096 up to
// 50 kHz, twice that up to 100 kHz, four times above.
int MapWindowSize(std::int64_t sampleRate);

// Input and output power per cell for a plot of columns x rows. Throws
// FileError when a file cannot be read, Interrupted on Ctrl-C.
MapCells MeasureSeparation(const MapJob& job, int columns, int rows);

// Measures, draws and writes the picture through `out` (made before the
// processing, so that an existing picture is refused before any work),
// committing it. Throws FileError or Interrupted.
void WriteSeparationMap(const MapJob& job, SafeOutput& out);

}  // namespace corvane::cli
