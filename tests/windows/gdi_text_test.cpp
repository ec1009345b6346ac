// Text through GDI behind the text interface: sizes from the font's height
// and weight, every drawn pixel inside the measured box (the labels size
// themselves from the measure and clip to it), real faces for the names the
// editor uses.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/raster/font.h"
#include "platform/ui/raster/text_renderer.h"

using namespace corvane::platform;

namespace {

// Sets only the name, height and weight; every other field keeps TFont's defaults.
TFont Font(const std::string& name, int height, bool bold) {
  TFont f;
  f.name = name;
  f.height = height;
  f.bold = bold;
  return f;
}

}  // namespace

TEST(GdiText, DrawnPixelsStayInsideTheMeasuredBox) {
  struct Case {
    const char* face;
    bool bold;
    const char* text;
  };
  const Case cases[] = {
      {"MS Sans Serif", false, "Suppress"},
      {"MS Sans Serif", true, "Bass Cutoff"},
      {"MS Sans Serif", true, "Ceptstral Lifter"},
      {"Arial", false, "F#3 to Eb5 (185 to 622 Hz)"},
      {"Arial", true, "800 Hz"},
      {"MS Sans Serif", false, "\xCF\x80/4"},
  };
  for (const Case& c : cases) {
    const TFont font = Font(c.face, -11, c.bold);
    const TTextExtent extent = MeasureText(font, c.text);
    EXPECT_GT(extent.width, 0) << c.text;
    // A height of -11 asks for 11-pixel characters, so the measured cell is at least 11 high.
    EXPECT_GE(extent.height, 11) << c.text;
    EXPECT_GT(extent.ascent, 0) << c.text;
    EXPECT_LE(extent.ascent, extent.height) << c.text;
    // Left and top start far above any pixel and right and bottom at -1, so the first lit pixel
    // sets all four; with no pixel lit, the check on lit fails first.
    int lit = 0, left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
    RasteriseText(font, c.text, [&](int x, int y) {
      ++lit;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    });
    EXPECT_GT(lit, 10) << c.text;
    EXPECT_GE(left, 0) << c.text;
    // The message names face and weight as well as text, since several cases share a text's face.
    EXPECT_LT(right, extent.width) << c.face << (c.bold ? " bold: " : ": ") << c.text;
    EXPECT_GE(top, 0) << c.text;
    EXPECT_LT(bottom, extent.height) << c.text;
  }
}

TEST(GdiText, HeightAndWeightShapeTheText) {
  const TTextExtent small = MeasureText(Font("Arial", -11, false), "Track Range");
  const TTextExtent large = MeasureText(Font("Arial", -22, false), "Track Range");
  const TTextExtent bold = MeasureText(Font("Arial", -11, true), "Track Range");
  // Doubling the height from -11 to -22 must grow both sides by more than half; a small width of
  // 60 needs a large width above 90.
  EXPECT_GT(large.width, small.width * 3 / 2);
  EXPECT_GT(large.height, small.height * 3 / 2);
  EXPECT_GT(bold.width, small.width);
  // A positive height is the whole cell.
  EXPECT_EQ(MeasureText(Font("Arial", 20, false), "x").height, 20);
  // Empty text measures zero wide and lights no pixel.
  EXPECT_EQ(MeasureText(Font("Arial", -11, false), "").width, 0);
  int lit = 0;
  RasteriseText(Font("Arial", -11, false), "", [&](int, int) { ++lit; });
  EXPECT_EQ(lit, 0);
}

TEST(GdiText, TheEditorFacesAreRealFacesAndKeepTheirNames) {
  for (const char* face : {"MS Sans Serif", "Arial"}) {
    // Each face name must come back unchanged and resolve to a font file for both the regular and
    // the bold weight.
    EXPECT_EQ(FamilyFor(face), face);
    EXPECT_FALSE(FontFileFor(face, false).empty()) << face;
    EXPECT_FALSE(FontFileFor(face, true).empty()) << face;
  }
}
