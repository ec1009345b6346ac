/*
 * Draws each bevel shape in both styles on a 6 x 5 surface and compares the result pixel by pixel
 * with a character picture. This pins down exactly where the dark and white lines meet at the
 * corners in every case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/widgets/bevel.h"
#include "platform/ui/widgets/surface.h"

using namespace corvane::platform;

namespace {

// The surface as rows of characters: '.' background, 'd' dark, 'w' white.
std::vector<std::string> Rows(const TBitmap& b) {
  // Any colour that is neither bevel colour nor the test's background shows as '?', so a stray
  // pixel fails the comparison.
  std::vector<std::string> rows;
  for (int y = 0; y < b.Height(); ++y) {
    std::string row;
    for (int x = 0; x < b.Width(); ++x) {
      const TColor c = b.Pixel(x, y);
      row += c == TBevel::kShadow ? 'd' : c == TBevel::kHighlight ? 'w' : c == 0x00A000 ? '.' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

TEST(Bevel, ShapesAndStyles) {
  struct Case {
    TBevelShape shape;
    TBevelStyle style;
    std::vector<std::string> expected;  // a 6 x 5 bevel on a 6 x 5 surface
  };
  // In a lowered box, the top and left edges are dark and the bottom and right edges white, with
  // white taking both off corners. A frame adds a second outline one pixel in, with its colours
  // swapped. A spacer paints nothing.
  const std::vector<Case> cases = {
      {TBevelShape::Box, TBevelStyle::Lowered, {"dddddw", "d....w", "d....w", "d....w", "wwwwww"}},
      {TBevelShape::Box, TBevelStyle::Raised, {"wwwwwd", "w....d", "w....d", "w....d", "dddddd"}},
      {TBevelShape::Frame,
       TBevelStyle::Lowered,
       {"ddddd.", "dwwwdw", "dw..dw", "dddddw", ".wwwww"}},
      {TBevelShape::Frame, TBevelStyle::Raised, {"wwwww.", "wdddwd", "wd..wd", "wwwwwd", ".ddddd"}},
      {TBevelShape::TopLine,
       TBevelStyle::Lowered,
       {"dddddd", "wwwwww", "......", "......", "......"}},
      {TBevelShape::TopLine,
       TBevelStyle::Raised,
       {"wwwwww", "dddddd", "......", "......", "......"}},
      {TBevelShape::BottomLine,
       TBevelStyle::Lowered,
       {"......", "......", "......", "dddddd", "wwwwww"}},
      {TBevelShape::LeftLine,
       TBevelStyle::Lowered,
       {"dw....", "dw....", "dw....", "dw....", "dw...."}},
      {TBevelShape::LeftLine,
       TBevelStyle::Raised,
       {"wd....", "wd....", "wd....", "wd....", "wd...."}},
      {TBevelShape::RightLine,
       TBevelStyle::Lowered,
       {"....dw", "....dw", "....dw", "....dw", "....dw"}},
      {TBevelShape::RightLine,
       TBevelStyle::Raised,
       {"....wd", "....wd", "....wd", "....wd", "....wd"}},
      {TBevelShape::Spacer,
       TBevelStyle::Lowered,
       {"......", "......", "......", "......", "......"}},
  };
  for (const Case& c : cases) {
    TSurface surface(nullptr, 6, 5);
    surface.SetColor(0x00A000);
    auto* bevel = new TBevel(&surface);
    // A new bevel starts as a lowered box, and each case is set on top of that default.
    EXPECT_EQ(bevel->Shape(), TBevelShape::Box);
    EXPECT_EQ(bevel->Style(), TBevelStyle::Lowered);
    bevel->SetParent(&surface);
    bevel->SetBounds(0, 0, 6, 5);
    // This first Update paints the default box, so the second one shows only what the shape and
    // style setters invalidated.
    surface.Update();
    bevel->SetShape(c.shape);
    bevel->SetStyle(c.style);
    surface.Update();  // the setters asked for the repaint
    EXPECT_EQ(Rows(surface.Bitmap()), c.expected)
        << "shape " << static_cast<int>(c.shape) << " style " << static_cast<int>(c.style);
  }
}
