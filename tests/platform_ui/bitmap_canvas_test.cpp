/*
 * Tests the raster bitmap and its canvas: bounds checks on pixel access, resizing, the transparent
 * colour, and drawing one bitmap onto another with or without transparency. It also covers a
 * canvas bound to an offset and a clip, and the pixel-exact shapes of round rectangles, dotted
 * polylines and nearest-pixel stretching. Results are compared as character pictures built through
 * a colour legend.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/raster/bitmap.h"
#include "platform/ui/raster/canvas.h"

using namespace corvane::platform;

namespace {

// The bitmap as rows of characters, one per pixel, through a legend.
std::vector<std::string> Picture(const TBitmap& b,
                                 const std::vector<std::pair<TColor, char>>& legend) {
  std::vector<std::string> rows;
  for (int y = 0; y < b.Height(); ++y) {
    std::string row;
    for (int x = 0; x < b.Width(); ++x) {
      // A pixel that matches no legend entry stays '?', and if two entries share a colour the
      // later one wins.
      char ch = '?';
      for (const auto& [colour, c] : legend) {
        if (b.Pixel(x, y) == colour) ch = c;
      }
      row += ch;
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

TEST(Bitmap, ReadsOutsideReportNoPixelAndWritesOutsideAreIgnored) {
  TBitmap b(3, 2, 0x123456);
  for (auto [x, y] :
       std::vector<std::pair<int, int>>{{-1, 0}, {0, -1}, {3, 0}, {0, 2}, {1000000, 5}}) {
    EXPECT_EQ(b.Pixel(x, y), kNoPixel) << x << "," << y;
    // Each write goes to the same out-of-range point that just read as kNoPixel, so the fill must
    // stay unchanged.
    b.SetPixel(x, y, 0);
  }
  for (TColor c : b.Pixels()) EXPECT_EQ(c, 0x123456u);
  b.SetPixel(2, 1, 0xFF0A0B0C);  // the top byte is not part of a colour
  EXPECT_EQ(b.Pixel(2, 1), 0x0A0B0Cu);
}

TEST(Bitmap, ResizingKeepsWhatFitsAndFillsTheRestWhite) {
  TBitmap b(2, 2, 0x000001);
  b.SetPixel(1, 1, 0x000002);
  // Widening keeps columns 0 and 1 and fills the new column white; cutting the height to 1 then
  // drops row 1, taking the 0x000002 pixel with it.
  b.SetWidth(3);
  b.SetHeight(1);
  ASSERT_EQ(b.Width(), 3);
  ASSERT_EQ(b.Height(), 1);
  EXPECT_EQ(b.Pixel(0, 0), 0x000001u);
  EXPECT_EQ(b.Pixel(1, 0), 0x000001u);
  EXPECT_EQ(b.Pixel(2, 0), kWhite);
  // A negative width clamps to 0, after which every read is out of range.
  b.SetSize(-4, 3);
  EXPECT_EQ(b.Width(), 0);
  EXPECT_EQ(b.Pixel(0, 0), kNoPixel);
}

TEST(Bitmap, TransparentColourIsTheBottomLeftPixelUntilOneIsAssigned) {
  TBitmap b(2, 2, 0x111111);
  b.SetPixel(0, 1, 0x222222);
  // With no colour assigned, the bottom-left pixel at (0, Height - 1) is the transparent colour.
  EXPECT_EQ(b.TransparentColor(), 0x222222u);
  b.SetTransparentColor(0x333333);
  EXPECT_EQ(b.TransparentMode(), TTransparentMode::Fixed);
  EXPECT_EQ(b.TransparentColor(), 0x333333u);
}

TEST(Canvas, DrawLeavesOutTheTransparentColourOnlyWhenTransparent) {
  TBitmap src(2, 1, 0);
  src.SetPixel(0, 0, 0x0000FF);
  src.SetPixel(1, 0, 0x00FF00);
  src.SetTransparentColor(0x00FF00);
  for (bool transparent : {false, true}) {
    src.SetTransparent(transparent);
    TBitmap dst(4, 1, 0xABCDEF);
    dst.Canvas().Draw(2, 0, src);
    dst.Canvas().Draw(3, 0, src);  // this one's second pixel lies outside and is ignored
    EXPECT_EQ(dst.Pixel(2, 0), 0x0000FFu);
    EXPECT_EQ(dst.Pixel(3, 0), 0x0000FFu);
    // Drawn at x 0, the 0x00FF00 pixel lands on x 1: it is left out when the source is transparent
    // and copied otherwise.
    dst.Canvas().Draw(0, 0, src);
    EXPECT_EQ(dst.Pixel(1, 0), transparent ? 0xABCDEFu : 0x00FF00u);
  }
}

TEST(Canvas, BoundCanvasIsShiftedAndClipped) {
  TBitmap target(6, 6, 0);
  TCanvas canvas;
  canvas.SetPixel(0, 0, 1);  // unbound: nothing happens
  EXPECT_EQ(canvas.Pixel(0, 0), kNoPixel);
  // Canvas point (0, 0) maps to bitmap (2, 2), and drawing is clipped to the 2 x 2 square from (2,
  // 2) to (4, 4), so an oversized fill colours only those four pixels.
  canvas.Bind(&target, {2, 2}, TRect{2, 2, 4, 4});
  canvas.Brush().color = 0xFFFFFF;
  canvas.FillRect({-10, -10, 10, 10});
  EXPECT_EQ(Picture(target, {{0, '.'}, {kWhite, '#'}}),
            (std::vector<std::string>{"......", "......", "..##..", "..##..", "......", "......"}));
  EXPECT_EQ(canvas.Pixel(0, 0), kWhite);
  EXPECT_EQ(canvas.Pixel(2, 0), kNoPixel);  // inside the bitmap but outside the clip
}

TEST(Canvas, RoundRectHasExclusiveEdgesRoundCornersAndAOnePixelOutline) {
  struct Case {
    int width;
    int height;
    int rounding;
    std::vector<std::string> expected;  // one row and one column more than the figure
  };
  // Right and bottom are exclusive, so a 7 x 4 figure covers columns 0 to 6 and rows 0 to 3, and
  // the extra row stays white. Roundings of 0 and 1 give square corners, while 4 trims one pixel
  // from each corner.
  const std::vector<Case> cases = {
      {7, 4, 0, {"#######", "#.....#", "#.....#", "#######", "       "}},
      {7, 4, 1, {"#######", "#.....#", "#.....#", "#######", "       "}},
      {7, 4, 4, {" ##### ", "#.....#", "#.....#", " ##### ", "       "}},
      {10,
       7,
       10,
       {"  ######  ", " #......# ", "#........#", "#........#", "#........#", " #......# ",
        "  ######  ", "          "}},
  };
  for (const Case& c : cases) {
    TBitmap b(c.width, c.height + 1, kWhite);
    TCanvas& canvas = b.Canvas();
    canvas.Pen().color = 0xFF0000;
    canvas.Brush().color = 0x0000FF;
    canvas.RoundRect(0, 0, c.width, c.height, c.rounding, c.rounding);
    EXPECT_EQ(Picture(b, {{kWhite, ' '}, {0xFF0000, '#'}, {0x0000FF, '.'}}), c.expected)
        << c.rounding;
  }
}

TEST(Canvas, RoundRectWithAClearBrushLeavesTheInterior) {
  TBitmap b(4, 4, 0x00AA00);
  b.Canvas().Brush().style = TBrushStyle::Clear;
  b.Canvas().Pen().color = 0;
  b.Canvas().RoundRect(0, 0, 4, 4, 0, 0);
  EXPECT_EQ(Picture(b, {{0, '#'}, {0x00AA00, '.'}}),
            (std::vector<std::string>{"####", "#..#", "#..#", "####"}));
}

TEST(Canvas, PolylineLeavesOutSegmentEndsAndDotsRunOnAcrossSegments) {
  TBitmap b(5, 3, kWhite);
  TCanvas& canvas = b.Canvas();
  canvas.Pen().style = TPenStyle::Dot;
  // Dots alternate along the whole path: the top edge draws x 0 to 3 as on, off, on, off; the
  // right edge continues on at (4, 0) and off at (4, 1); and so on around. The closing point (0,
  // 0) is not drawn again.
  canvas.Polyline({{0, 0}, {4, 0}, {4, 2}, {0, 2}, {0, 0}});
  EXPECT_EQ(Picture(b, {{kWhite, ' '}, {kBlack, '#'}}),
            (std::vector<std::string>{"# # #", "     ", "# # #"}));
  canvas.Pen().style = TPenStyle::Solid;
  TBitmap line(4, 1, kWhite);
  // A solid line from x 0 to 3 leaves out its end point and draws only 0, 1 and 2.
  line.Canvas().Polyline({{0, 0}, {3, 0}});
  EXPECT_EQ(Picture(line, {{kWhite, ' '}, {kBlack, '#'}}), (std::vector<std::string>{"### "}));
}

TEST(Canvas, StretchDrawScalesByNearestPixel) {
  TBitmap src(2, 1, 0);
  src.SetPixel(1, 0, 0x0000FF);
  TBitmap dst(4, 2, kWhite);
  // Each source pixel becomes a 2 x 2 block: columns 0 and 1 come from the 0 pixel, and columns 2
  // and 3 from the 0x0000FF one.
  dst.Canvas().StretchDraw({0, 0, 4, 2}, src);
  EXPECT_EQ(Picture(dst, {{0, 'k'}, {0x0000FF, 'r'}}), (std::vector<std::string>{"kkrr", "kkrr"}));
}
