#include "controls/artwork.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/random.h"
#include "platform/ui/raster/canvas.h"

using namespace corvane;
using controls::kArtworkKey;
using platform::TBitmap;
using platform::TColor;

namespace {

struct Piece {
  std::string name;
  std::function<void(TBitmap&)> draw;
  int width;
  int height;
};

// Every picture the editor uses, with the size it is shown at.
std::vector<Piece> AllPieces() {
  std::vector<Piece> pieces;
  const char* ringNames[3] = {"plain", "light", "dark"};
  for (int ring = 0; ring < 3; ++ring) {
    for (bool disabled : {false, true}) {
      pieces.push_back({std::string("knob face ") + ringNames[ring] + (disabled ? " disabled" : ""),
                        [=](TBitmap& b) {
                          controls::DrawKnobFace(b, static_cast<controls::KnobRing>(ring),
                                                 disabled);
                        },
                        45, 45});
    }
  }
  for (int face = 0; face < 6; ++face) {
    pieces.push_back(
        {"LED face " + std::to_string(face),
         [=](TBitmap& b) { controls::DrawLedFace(b, static_cast<controls::LedFace>(face)); }, 24,
         34});
  }
  pieces.push_back({"dot", [](TBitmap& b) { controls::DrawDot(b); }, 6, 6});
  for (int frame = 0; frame < 4; ++frame) {
    pieces.push_back({"shimmer " + std::to_string(frame),
                      [=](TBitmap& b) { controls::DrawShimmer(b, frame); }, 28, 28});
  }
  pieces.push_back(
      {"mode recess", [](TBitmap& b) { controls::DrawRecess(b, 76, 40, 50); }, 76, 40});
  pieces.push_back(
      {"button recess", [](TBitmap& b) { controls::DrawRecess(b, 28, 40, 28); }, 28, 40});
  pieces.push_back({"LCD strip", [](TBitmap& b) { controls::DrawLcdStrip(b); }, 182, 18});
  pieces.push_back({"screw head", [](TBitmap& b) { controls::DrawScrewHead(b); }, 12, 12});
  pieces.push_back({"logo", [](TBitmap& b) { controls::DrawLogo(b); }, 147, 37});
  pieces.push_back({"pi sign", [](TBitmap& b) { controls::DrawPiSign(b); }, 10, 9});
  return pieces;
}

std::set<TColor> ColoursOf(const TBitmap& b) { return {b.Pixels().begin(), b.Pixels().end()}; }

int Brightness(TColor c) { return platform::RedOf(c) + platform::GreenOf(c) + platform::BlueOf(c); }

}  // namespace

// Each piece has its size and depends on nothing but its arguments: drawn
// into a fresh bitmap, or over an old picture of another size, it comes out
// the same, and the shared generator is left where it was.
TEST(Artwork, EveryPieceHasItsSizeAndIsAFunctionOfItsArguments) {
  constexpr std::uint32_t kState = 0x13572468u;
  platform::SetRandomState(kState);
  for (const Piece& piece : AllPieces()) {
    SCOPED_TRACE(piece.name);
    TBitmap fresh;
    piece.draw(fresh);
    EXPECT_EQ(fresh.Width(), piece.width);
    EXPECT_EQ(fresh.Height(), piece.height);
    TBitmap reused(200, 50, 0x123456);
    reused.Canvas().Font().height = -30;
    reused.Canvas().Font().color = 0x654321;
    piece.draw(reused);
    EXPECT_EQ(reused.Width(), piece.width);
    EXPECT_EQ(reused.Height(), piece.height);
    EXPECT_TRUE(reused.Pixels() == fresh.Pixels());
    EXPECT_EQ(platform::RandomState(), kState);
  }
}

// Knob faces are drawn transparent in white: white fills the corners and
// never occurs inside the face, a disc of radius 21.5 around (21, 21), the
// point the knob lays on its own centre.
TEST(Artwork, KnobFacesAreWhiteOnlyOutsideTheFaceCentredAt21) {
  for (int ring = 0; ring < 3; ++ring) {
    for (bool disabled : {false, true}) {
      SCOPED_TRACE(testing::Message() << "ring " << ring << (disabled ? " disabled" : ""));
      TBitmap b;
      controls::DrawKnobFace(b, static_cast<controls::KnobRing>(ring), disabled);
      for (auto [x, y] : {std::pair{0, 0}, {44, 0}, {0, 44}, {44, 44}})
        EXPECT_EQ(b.Pixel(x, y), platform::kWhite);
      int inside = 0;
      for (int y = 0; y < 45; ++y) {
        for (int x = 0; x < 45; ++x) {
          if (std::hypot(x - 21, y - 21) > 21.5) {
            EXPECT_EQ(b.Pixel(x, y), platform::kWhite) << x << "," << y;
            continue;
          }
          ++inside;
          EXPECT_NE(b.Pixel(x, y), platform::kWhite) << x << "," << y;
        }
      }
      EXPECT_GT(inside, 1400);
    }
  }
}

// The pictures drawn transparent in their bottom-left colour: that pixel is
// the key, the key does not occur in the shape's core, and the pictures
// meant to read as lettering use only their ink, shadow and key.
TEST(Artwork, KeyedPiecesKeepTheKeyOutOfTheirShape) {
  constexpr TColor kShadow = platform::MakeColour(80, 80, 80);
  struct Case {
    std::string name;
    std::function<void(TBitmap&)> draw;
    std::vector<std::pair<int, int>> core;  // pixels of the shape itself
    std::set<TColor> palette;               // empty: any colours
  };
  std::vector<std::pair<int, int>> screwCore;
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) {
      if (std::hypot(x - 5.5, y - 5.5) <= 5.0) screwCore.push_back({x, y});
    }
  }
  std::vector<std::pair<int, int>> piCore;
  for (int x = 0; x < 8; ++x) piCore.push_back({x, 0});  // the bar
  for (int y = 1; y <= 5; ++y) {
    piCore.push_back({2, y});  // the stems
    piCore.push_back({5, y});
  }
  std::vector<std::pair<int, int>> logoCore;
  for (int y = 14; y <= 22; ++y) {
    for (int x : {3, 4, 9, 10, 23, 24, 29, 30}) logoCore.push_back({x, y});  // the solid bars
  }
  const Case cases[] = {
      {"shimmer", [](TBitmap& b) { controls::DrawShimmer(b, 0); }, {}, {}},
      {"screw head", [](TBitmap& b) { controls::DrawScrewHead(b); }, screwCore, {}},
      {"pi sign",
       [](TBitmap& b) { controls::DrawPiSign(b); },
       piCore,
       {kArtworkKey, platform::MakeColour(251, 251, 251), kShadow}},
      {"logo",
       [](TBitmap& b) { controls::DrawLogo(b); },
       logoCore,
       {kArtworkKey, platform::kWhite, kShadow}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap b;
    c.draw(b);
    EXPECT_EQ(b.Pixel(0, b.Height() - 1), kArtworkKey);
    EXPECT_EQ(b.TransparentMode(), platform::TTransparentMode::Auto);
    for (auto [x, y] : c.core) EXPECT_NE(b.Pixel(x, y), kArtworkKey) << x << "," << y;
    if (!c.palette.empty()) {
      EXPECT_EQ(ColoursOf(b), c.palette);
    }
  }
}

// The logo's name is drawn: the right-hand part holds plenty of white.
TEST(Artwork, LogoCarriesTheName) {
  TBitmap b;
  controls::DrawLogo(b);
  int white = 0;
  for (int y = 0; y < b.Height(); ++y) {
    for (int x = 38; x < b.Width(); ++x) white += b.Pixel(x, y) == platform::kWhite;
  }
  EXPECT_GT(white, 600);
}

// The shown part of a recess is framed on all four sides by a rim that is
// darker at the top and left than at the bottom and right, around a black
// inside.
TEST(Artwork, RecessFramesTheShownColumns) {
  struct Case {
    int width, height, shown;
  };
  for (const Case c : {Case{76, 40, 50}, Case{28, 40, 28}, Case{20, 10, 99}}) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " showing " << c.shown);
    TBitmap b;
    controls::DrawRecess(b, c.width, c.height, c.shown);
    const int w = std::min(c.shown, c.width);
    const int h = c.height;
    for (int x = 0; x < w; ++x) {
      for (int y = 0; y < h; ++y) {
        const bool rim = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
        if (rim) {
          EXPECT_NE(b.Pixel(x, y), platform::kBlack) << x << "," << y;
        } else {
          EXPECT_EQ(b.Pixel(x, y), platform::kBlack) << x << "," << y;
        }
      }
    }
    EXPECT_LT(Brightness(b.Pixel(w / 2, 0)), Brightness(b.Pixel(w / 2, h - 1)));
    EXPECT_LT(Brightness(b.Pixel(0, h / 2)), Brightness(b.Pixel(w - 1, h / 2)));
    EXPECT_LT(Brightness(b.Pixel(w / 2, 1)), Brightness(b.Pixel(w / 2, h - 2)));
    EXPECT_LT(Brightness(b.Pixel(1, h / 2)), Brightness(b.Pixel(w - 2, h / 2)));
  }
}

// The LCD strip shows a dark-grey rim on every side and a plain black
// inside, both as drawn and stretched to the editor's 145 x 17.
TEST(Artwork, LcdStripRimSurvivesTheStretch) {
  TBitmap strip;
  controls::DrawLcdStrip(strip);
  TBitmap stretched(145, 17);
  stretched.Canvas().StretchDraw({0, 0, 145, 17}, strip);
  struct Case {
    const char* name;
    const TBitmap* b;
    int rimRight, rimBottom;  // rim thickness at the right and bottom
  };
  for (const Case& c : {Case{"as drawn", &strip, 2, 2}, Case{"stretched", &stretched, 1, 1}}) {
    SCOPED_TRACE(c.name);
    const int w = c.b->Width();
    const int h = c.b->Height();
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const TColor p = c.b->Pixel(x, y);
        const bool rim = x == 0 || y == 0 || x >= w - c.rimRight || y >= h - c.rimBottom;
        if (!rim) {
          ASSERT_EQ(p, platform::kBlack) << x << "," << y;
          continue;
        }
        ASSERT_TRUE(platform::RedOf(p) == platform::GreenOf(p) &&
                    platform::GreenOf(p) == platform::BlueOf(p))
            << x << "," << y;
        ASSERT_GT(platform::RedOf(p), 0x20) << x << "," << y;
        ASSERT_LT(platform::RedOf(p), 0x80) << x << "," << y;
      }
    }
  }
}
