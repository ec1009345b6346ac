// Text through FreeType with faces found by fontconfig. Text is drawn
// aliased, in the font colour only, like the screen fonts the controls were
// designed with, so a pixel of text is exactly the font colour.
//
// Face names: "Arial" resolves through fontconfig to its metric-compatible
// face (Liberation Sans on Debian). "MS Sans Serif", a bitmap face that no
// Linux system carries, is drawn with Liberation Sans as well: of the faces
// the build installs it comes closest to the caption widths the editor was
// laid out for. Other names go to fontconfig as they are.
//
// The Windows build implements the same functions with GDI instead
// (text_renderer_gdi.cpp): the face names go to GDI as they are, and
// FontFileFor names the face GDI chose.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/ui/raster/font.h"

namespace corvane::platform {

struct TTextExtent {
  int width = 0;   // sum of the glyph advances
  int height = 0;  // ascent plus descent of the font
  int ascent = 0;  // baseline distance from the top of the cell
};

// Measures UTF-8 text. Any thread (one lock guards FreeType).
TTextExtent MeasureText(const TFont& font, std::string_view text);

// Calls plot(x, y) for every pixel of the text, with the cell's top-left
// corner at (0, 0). Any thread.
void RasteriseText(const TFont& font, std::string_view text,
                   const std::function<void(int, int)>& plot);

// The font file that a face name and weight resolve to; empty when
// fontconfig finds nothing. Any thread.
std::string FontFileFor(const std::string& name, bool bold);

// The family asked of fontconfig for a face name (the substitution above).
std::string FamilyFor(const std::string& name);

// Number of code points in UTF-8 text.
int CodePointCount(std::string_view text);

}  // namespace corvane::platform
