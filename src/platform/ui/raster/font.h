// Fonts as the controls describe them (face name, height in pixels, colour,
// bold) and the screen resolution that turns point sizes into pixels.
#pragma once

#include <string>

#include "platform/ui/raster/colour.h"

namespace corvane::platform {

// The screen's logical resolution in pixels per inch: 96 unless a backend
// or a test sets another. Window thread.
int ScreenPixelsPerInch();
void SetScreenPixelsPerInch(int ppi);

struct TFont {
  std::string name = "MS Sans Serif";
  // Negative: the em height in pixels (-11 is an 11-pixel font). Positive:
  // the height of the whole text cell (ascent plus descent). 0: 8 points.
  int height = -11;
  TColor color = kBlack;
  bool bold = false;

  // The size in points at the current screen resolution, and its inverse.
  int Size() const;
  void SetSize(int points);

  friend bool operator==(const TFont&, const TFont&) = default;
};

}  // namespace corvane::platform
