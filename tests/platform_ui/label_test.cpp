/*
 * Tests the label widget on a surface: auto-sizing to the measured caption while keeping the edge
 * or centre that the alignment picks, placement of text in a fixed box, clipping to the box,
 * transparent and opaque backgrounds, hidden labels, and whether each setter asks for a repaint.
 * Text placement is checked by finding the pixels of the ink colour and comparing them with the
 * same text drawn at the origin of a plain bitmap, so no glyph shapes are written into the test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/raster/canvas.h"
#include "platform/ui/widgets/label.h"
#include "platform/ui/widgets/surface.h"
#include "platform/ui/raster/text_renderer.h"

using namespace corvane::platform;

namespace {

// The ground and ink colours differ from white and from each other, so ink can be found by exact
// colour.
constexpr TColor kGround = 0xE0E0E0;
constexpr TColor kInk = 0x0000A0;

TFont LabelFont(bool bold = false) {
  TFont f;
  f.name = "Arial";
  f.height = -11;
  f.color = kInk;
  f.bold = bold;
  return f;
}

struct LabelOnSurface {
  TSurface surface{nullptr, 200, 40};
  // The surface is the label's owner, so the label goes when the struct's surface does.
  TLabel* label = new TLabel(&surface);
  LabelOnSurface() {
    surface.SetColor(kGround);
    label->SetParent(&surface);
    label->SetFont(LabelFont());
  }
  // The smallest rectangle holding every pixel of the ink colour.
  TRect Ink() {
    // Repaint first so the scan sees the current state.
    surface.Update();
    TRect ink;
    for (int y = 0; y < surface.Height(); ++y) {
      for (int x = 0; x < surface.Width(); ++x) {
        // Each ink pixel widens the rectangle, which starts out empty.
        if (surface.Bitmap().Pixel(x, y) == kInk) ink = ink.Union({x, y, x + 1, y + 1});
      }
    }
    return ink;
  }
};

// Where the ink of text drawn at (0, 0) lies, drawn on a plain bitmap.
TRect InkAtOrigin(const std::string& text, const TFont& font) {
  TBitmap b(200, 40, kWhite);
  b.Canvas().Font() = font;
  // A clear brush leaves the background white, so only glyph pixels carry the font colour.
  b.Canvas().Brush().style = TBrushStyle::Clear;
  b.Canvas().TextOut(0, 0, text);
  TRect ink;
  for (int y = 0; y < b.Height(); ++y) {
    for (int x = 0; x < b.Width(); ++x) {
      if (b.Pixel(x, y) == font.color) ink = ink.Union({x, y, x + 1, y + 1});
    }
  }
  return ink;
}

}  // namespace

TEST(Label, AutoSizeMeasuresTheTextAndKeepsTheAlignedEdgeOrCentre) {
  const TTextExtent shortText = MeasureText(LabelFont(), "Gain");
  const TTextExtent longText = MeasureText(LabelFont(), "Centre width");
  const TTextExtent longBold = MeasureText(LabelFont(true), "Centre width");
  ASSERT_GT(longText.width, shortText.width + 10);
  struct Case {
    TAlignment alignment;
    int leftAfterLong;  // the label starts at 100 with the short caption
  };
  // A right-justified label grows leftwards by the whole growth, a centred one by half of it, and
  // a left-justified one not at all.
  const int grow = longText.width - shortText.width;
  const std::vector<Case> cases = {
      {TAlignment::LeftJustify, 100},
      {TAlignment::RightJustify, 100 - grow},
      {TAlignment::Center, 100 - grow / 2},
  };
  for (const Case& c : cases) {
    LabelOnSurface l;
    EXPECT_TRUE(l.label->AutoSize());
    l.label->SetAlignment(c.alignment);
    l.label->SetCaption("Gain");
    // Left is set after the caption, so 100 is the anchor for every alignment.
    l.label->SetLeft(100);
    EXPECT_EQ(l.label->Width(), shortText.width);
    EXPECT_EQ(l.label->Height(), shortText.height);
    const int right = l.label->Left() + l.label->Width();
    // Twice the centre keeps the check in integers; halving an odd growth can shift the centre by
    // one.
    const int centre2 = 2 * l.label->Left() + l.label->Width();

    l.label->SetCaption("Centre width");
    EXPECT_EQ(l.label->BoundsRect(),
              (TRect{c.leftAfterLong, 0, c.leftAfterLong + longText.width, longText.height}))
        << static_cast<int>(c.alignment);
    if (c.alignment == TAlignment::RightJustify) {
      EXPECT_EQ(l.label->Left() + l.label->Width(), right);
    }
    if (c.alignment == TAlignment::Center) {
      EXPECT_LE(std::abs(2 * l.label->Left() + l.label->Width() - centre2), 1);
    }

    // A bold font widens the box, about the same anchor.
    l.label->SetFont(LabelFont(true));
    // Auto-size reacts to a font change as well as to a caption change.
    EXPECT_EQ(l.label->Width(), longBold.width);
    if (c.alignment == TAlignment::RightJustify) {
      EXPECT_EQ(l.label->Left() + l.label->Width(), right);
    }

    // Back to the short caption: where it started.
    l.label->SetFont(LabelFont());
    l.label->SetCaption("Gain");
    // Shrinking back about the same anchor returns the label to 100.
    EXPECT_EQ(l.label->Left(), 100) << static_cast<int>(c.alignment);
  }
}

TEST(Label, AFixedBoxKeepsItsSizeAndPlacesTheTextByAlignment) {
  const std::string text = "Ab";
  const TTextExtent e = MeasureText(LabelFont(), text);
  const TRect atOrigin = InkAtOrigin(text, LabelFont());
  ASSERT_FALSE(atOrigin.Empty());
  struct Case {
    TAlignment alignment;
    int textLeft;  // where the text's cell starts, in surface coordinates
  };
  const std::vector<Case> cases = {
      {TAlignment::LeftJustify, 10},
      {TAlignment::RightJustify, 10 + 100 - e.width},
      {TAlignment::Center, 10 + (100 - e.width) / 2},
  };
  for (const Case& c : cases) {
    LabelOnSurface l;
    l.label->SetAutoSize(false);
    // SetBounds takes left, top, width and height, giving {10, 5, 110, 35}; with auto-size off,
    // the caption does not change that.
    l.label->SetBounds(10, 5, 100, 30);
    l.label->SetAlignment(c.alignment);
    l.label->SetCaption(text);
    EXPECT_EQ(l.label->BoundsRect(), (TRect{10, 5, 110, 35}));
    // The text sits at the top of the box. Left-justified text starts at 10 and right-justified
    // text ends at 110, while centred text starts halfway through the spare width, rounded down.
    EXPECT_EQ(l.Ink(), atOrigin.Offset(c.textLeft, 5)) << static_cast<int>(c.alignment);
  }
}

TEST(Label, TextIsClippedToTheBoxAndTransparencyDecidesTheBackground) {
  LabelOnSurface l;
  l.label->SetAutoSize(false);
  // The box is {20, 10, 32, 16}.
  l.label->SetBounds(20, 10, 12, 6);  // narrower and lower than the text
  l.label->SetCaption("Wide caption");
  EXPECT_TRUE(l.label->Transparent());
  const TRect ink = l.Ink();
  EXPECT_FALSE(ink.Empty());
  // Intersecting with the box leaves the ink rectangle whole only if every ink pixel lies inside
  // the box.
  EXPECT_EQ(ink.Intersect(l.label->BoundsRect()), ink);
  // Transparent: between the strokes the surface shows through.
  int ground = 0;
  // Counts ground pixels along the box's top row.
  for (int x = 20; x < 32; ++x) ground += l.surface.Bitmap().Pixel(x, 10) == kGround;
  EXPECT_GT(ground, 0);

  l.label->SetColor(0x00FFFF);
  l.label->SetTransparent(false);
  l.surface.Update();
  for (int y = 0; y < l.surface.Height(); ++y) {
    for (int x = 0; x < l.surface.Width(); ++x) {
      const TColor c = l.surface.Bitmap().Pixel(x, y);
      if (l.label->BoundsRect().Contains(x, y)) {
        // When opaque, the box holds only ink or the label colour, and everything outside it is
        // untouched ground.
        EXPECT_TRUE(c == kInk || c == 0x00FFFFu) << x << "," << y;
      } else {
        EXPECT_EQ(c, kGround) << x << "," << y;
      }
    }
  }
}

TEST(Label, AHiddenLabelDrawsNothing) {
  LabelOnSurface l;
  l.label->SetCaption("Hidden");
  l.label->SetTransparent(false);
  l.label->SetVisible(false);
  l.surface.Update();
  l.label->SetCaption("Still hidden");
  // Even a direct Paint call on a hidden label leaves the surface untouched.
  l.label->Paint();
  l.surface.Update();
  for (TColor c : l.surface.Bitmap().Pixels()) ASSERT_EQ(c, kGround);
}

TEST(Label, EveryChangeAsksForARepaint) {
  const std::vector<std::pair<std::string, std::function<void(TLabel&)>>> changes = {
      {"caption", [](TLabel& l) { l.SetCaption("Other"); }},
      {"alignment", [](TLabel& l) { l.SetAlignment(TAlignment::Center); }},
      {"auto size", [](TLabel& l) { l.SetAutoSize(false); }},
      {"transparency", [](TLabel& l) { l.SetTransparent(false); }},
      {"colour", [](TLabel& l) { l.SetColor(0x123456); }},
      {"font", [](TLabel& l) { l.SetFont(LabelFont(true)); }},
  };
  for (const auto& [what, change] : changes) {
    LabelOnSurface l;
    l.label->SetCaption("Caption");
    // Update clears the pending repaint, so NeedsUpdate afterwards reflects only the change.
    l.surface.Update();
    change(*l.label);
    EXPECT_TRUE(l.surface.NeedsUpdate()) << what;
  }
}
