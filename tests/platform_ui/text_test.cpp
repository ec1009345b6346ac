/*
 * Checks the raster text layer through its free functions and a bitmap's canvas. Face names map to
 * installed font files, and measurement gives fixed cell heights and widths that add up. Drawn
 * text stays in the font colour inside its measured cell, and a solid brush fills the cell behind
 * it. Point sizes convert through a screen resolution that tests can set, and UTF-8 strings are
 * counted by code point.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/ui/raster/bitmap.h"
#include "platform/ui/raster/canvas.h"
#include "platform/ui/raster/font.h"
#include "platform/ui/raster/text_renderer.h"

using namespace corvane::platform;

namespace {

// A height of -11 is eleven-pixel text: 11 × 72 / 96 = 8.25, which gives 8 points at 96 pixels per
// inch.
TFont Font(const std::string& name, bool bold = false) {
  TFont f;
  f.name = name;
  f.height = -11;
  f.bold = bold;
  return f;
}

}  // namespace

TEST(Text, FaceNamesResolveToTheInstalledMetricCompatibleFaces) {
  struct Case {
    std::string name;
    bool bold;
    std::string file;
  };
  for (const Case& c : {Case{"Arial", false, "LiberationSans-Regular.ttf"},
                        Case{"Arial", true, "LiberationSans-Bold.ttf"},
                        Case{"MS Sans Serif", false, "LiberationSans-Regular.ttf"},
                        Case{"MS Sans Serif", true, "LiberationSans-Bold.ttf"}}) {
    const std::string file = FontFileFor(c.name, c.bold);
    EXPECT_NE(file.find(c.file), std::string::npos) << c.name << " -> " << file;
  }
}

TEST(Text, ElevenPixelTextIsThirteenHighAndBoldIsWider) {
  const TTextExtent regular = MeasureText(Font("MS Sans Serif"), "Centre Width");
  const TTextExtent bold = MeasureText(Font("MS Sans Serif", true), "Centre Width");
  EXPECT_EQ(regular.height, 13);
  EXPECT_EQ(regular.ascent, 10);
  EXPECT_GT(regular.width, 40);
  EXPECT_GT(bold.width, regular.width);
  EXPECT_EQ(MeasureText(Font("Arial"), "").width, 0);
  // Widths add up exactly, with no adjustment between the pair.
  EXPECT_EQ(MeasureText(Font("Arial"), "ab").width,
            MeasureText(Font("Arial"), "a").width + MeasureText(Font("Arial"), "b").width);
}

TEST(Text, TextIsDrawnInTheFontColourOnlyAndInsideItsCell) {
  TBitmap b(60, 20, kWhite);
  TCanvas& canvas = b.Canvas();
  canvas.Font() = Font("Arial");
  canvas.Font().color = 0x0000FF;
  // A clear brush paints no cell background, so every non-white pixel is glyph ink.
  canvas.Brush().style = TBrushStyle::Clear;
  const TTextExtent e = canvas.TextExtent("Hg8");
  canvas.TextOut(5, 3, "Hg8");
  std::set<TColor> colours;
  int inked = 0;
  for (int y = 0; y < b.Height(); ++y) {
    for (int x = 0; x < b.Width(); ++x) {
      const TColor c = b.Pixel(x, y);
      colours.insert(c);
      if (c != kWhite) {
        ++inked;
        // Ink may reach one pixel past the measured width, but never outside the cell's rows.
        EXPECT_TRUE(x >= 5 && x < 5 + e.width + 1 && y >= 3 && y < 3 + e.height) << x << "," << y;
      }
    }
  }
  // Exactly two colours, so glyph edges are drawn without blended pixels.
  EXPECT_EQ(colours, (std::set<TColor>{kWhite, 0x0000FF}));
  EXPECT_GT(inked, 20);
}

TEST(Text, ASolidBrushFillsTheCellFirst) {
  TBitmap b(40, 20, kWhite);
  TCanvas& canvas = b.Canvas();
  canvas.Font() = Font("Arial");
  canvas.Brush().color = 0x00FF00;
  canvas.TextOut(0, 0, "ii");
  const TTextExtent e = canvas.TextExtent("ii");
  // The cell's last pixel is filled by the brush, and the first column past the width is
  // untouched.
  EXPECT_EQ(b.Pixel(e.width - 1, e.height - 1), 0x00FF00u);
  EXPECT_EQ(b.Pixel(e.width, 0), kWhite);
}

TEST(Text, PointSizesFollowTheScreenResolution) {
  TFont f;
  f.height = -11;
  EXPECT_EQ(ScreenPixelsPerInch(), 96);
  EXPECT_EQ(f.Size(), 8);
  SetScreenPixelsPerInch(120);
  f.SetSize(8);
  // 8 points at 120 per inch is 8 × 120 / 72 = 13.33, stored as -13.
  EXPECT_EQ(f.height, -13);
  SetScreenPixelsPerInch(0);  // not a resolution: back to the default
  EXPECT_EQ(ScreenPixelsPerInch(), 96);
}

TEST(Text, Utf8IsCountedByCodePoint) {
  EXPECT_EQ(CodePointCount("abc"), 3);
  EXPECT_EQ(CodePointCount("\xCF\x80/4"), 3);  // pi, slash, four
  EXPECT_EQ(CodePointCount("\xE2\x82"), 1);    // a cut-off sequence counts as one replacement
}
