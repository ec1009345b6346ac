/*
 * Checks the two generated control surfaces, brushed metal and the painted panel, pixel by pixel
 * against rules rebuilt in the test: colour blending, streak and band choice, border and gradient
 * layout, and per-byte texture noise. Randomness is pinned by seeding the shared generator with
 * SetRandomState and replaying the same draws through ReferenceRandom. A test can then check both
 * the pixels and that the control drew exactly as many numbers as predicted. Controls are either
 * free-standing with a null owner and generated directly, or parented to a TSurface and drawn
 * through Update and Repaint, which also exercises the dirty flags that decide when a picture is
 * regenerated. The last group checks that a private generator gives the same pictures as the
 * shared one without moving the shared state.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/brushed_metal.h"
#include "controls/drawing_helpers.h"
#include "controls/painted_panel.h"
#include "controls/test_support.h"
#include "platform/random.h"
#include "platform/ui/widgets/surface.h"

using namespace corvane;
using controls::BlendColour;
using controls::TBrushedMetal;
using controls::TPaintedPanel;
using platform::TColor;

// Each case blends c1 toward c2 by the fraction (x - x0) / (x1 - x0), byte by byte, and drops what
// is left after the decimal point.
TEST(BlendColour, BlendsEachByteAndTruncates) {
  struct Case {
    TColor c1, c2;
    double x0, x1, x;
    TColor expected;
  };
  const std::vector<Case> cases = {
      {0x000000, 0xFFFFFF, 0, 2, 1, 0x7F7F7F},    // 127.5 truncated
      {0x0A0A0A, 0x000000, 0, 2, 1, 0x050505},    // going down
      {0x102030, 0x102030, 0, 1, 0.7, 0x102030},  // equal colours
      {0x000064, 0x0000C8, 5, 5, 123, 0x000064},  // x1 = x0: c1
      {0x00FF00, 0x008000, 0, 2, 0, 0x00FF00},    // the first colour at the origin
      {0x000000, 0x0000FF, 0, 1, 1.5, 0x00007E},  // beyond the end: kept to 8 bits (382 & 255)
      {0x505050, 0xFBFBFB, 0, 1, 0.3, 0x838383},  // the knob's soft tick colour
  };
  for (const Case& c : cases) {
    // Soft tick case: 0x50 + 0.3 * (0xFB - 0x50) = 80 + 51.3, truncated to 131, which is 0x83 in
    // every byte.
    EXPECT_EQ(BlendColour(c.c1, c.c2, c.x0, c.x1, c.x), c.expected)
        << std::hex << c.c1 << " " << c.c2 << " " << c.x;
  }
}

TEST(DesignFrame, DrawnOnlyWhileDesigning) {
  // A white 10 x 6 surface; with rounding 0 the panel's top-left pixel is plain Border1 grey until
  // design mode is on.
  platform::TSurface surface(nullptr, 10, 6);
  surface.SetColor(0xFFFFFF);
  auto* panel = new TPaintedPanel(&surface);
  panel->SetParent(&surface);
  panel->SetBounds(0, 0, 10, 6);
  panel->SetRounding(0);
  panel->SetBorder1(0x808080);
  surface.Update();
  EXPECT_EQ(surface.Bitmap().Pixel(0, 0), 0x808080u);
  panel->SetDesigning(true);
  // Invalidate before Update so the surface redraws the panel, now with the design frame over its
  // border.
  panel->Invalidate();
  surface.Update();
  // Dotted: every other pixel of the outline is black.
  EXPECT_EQ(surface.Bitmap().Pixel(0, 0), 0x000000u);
  // (1,0) shows the border again, so the frame alternates starting at x = 0, black on even x.
  EXPECT_EQ(surface.Bitmap().Pixel(1, 0), 0x808080u);
  EXPECT_EQ(surface.Bitmap().Pixel(2, 0), 0x000000u);
}

// --- Brushed metal ---

namespace {

// A texture generated from a known generator state.
std::unique_ptr<TBrushedMetal> Metal(int w, int h, std::uint32_t state, TColor all = 0) {
  // Null owner: the metal is free-standing and generated by calling GenerateTexture directly. A
  // colour of 0 leaves the four streak colours as they are; any other value makes all four equal,
  // so the texture no longer depends on which streak the generator picks.
  auto metal = std::make_unique<TBrushedMetal>(nullptr);
  metal->SetBounds(0, 0, w, h);
  if (all != 0) {
    metal->SetLight(all);
    metal->SetMedLight(all);
    metal->SetMedDark(all);
    metal->SetDark(all);
  }
  // Seeding just before GenerateTexture makes the texture depend only on size, colours and state.
  platform::SetRandomState(state);
  metal->GenerateTexture();
  return metal;
}

}  // namespace

TEST(BrushedMetal, StreakColoursFollowTheDrawsRowByRow) {
  const std::uint32_t seed = 0xC0FFEE;
  auto metal = Metal(9, 3, seed);
  // Shading 0 turns off the darkening bands, so every pixel is the bare streak colour; the texture
  // is then generated again from the same seed.
  metal->SetShading(0);
  platform::SetRandomState(seed);
  metal->GenerateTexture();
  // The same texture, predicted with the generator's rule written out.
  test::ReferenceRandom r{seed};
  // current carries over between pixels and rows: x == 0 always draws a new value, but v == 1
  // keeps the previous colour, so the starting Light shows only if the very first colour draw
  // gives 1.
  TColor current = metal->Light();
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 9; ++x) {
      // One draw per pixel decides whether the streak changes: Next(15) is 0 about one time in 15.
      const std::uint32_t k = r.Next(15);
      if (k == 0 || x == 0) {
        // v runs 1..101: 97..101 give Dark, 54..96 MedDark, 11..53 MedLight, 2..10 Light, and 1
        // keeps the current colour.
        const std::uint32_t v = r.Next(101) + 1;
        if (v > 96) {
          current = metal->Dark();
        } else if (v > 53) {
          current = metal->MedDark();
        } else if (v > 10) {
          current = metal->MedLight();
        } else if (v > 1) {
          current = metal->Light();
        }
      }
      EXPECT_EQ(metal->Texture().Pixel(x, y), current) << x << "," << y;
    }
  }
  // Equal states show the control made exactly these draws in this order, neither more nor fewer.
  EXPECT_EQ(platform::RandomState(), r.state);
}

TEST(BrushedMetal, AOnePixelControlDrawsTwoNumbersAndShowsOneUnshadedPixel) {
  auto metal = Metal(1, 1, 5);
  // One pixel at x = 0 makes a streak draw and a colour draw, so the state sits two steps past
  // seed 5.
  EXPECT_EQ(platform::RandomState(), test::ReferenceRandom{5}.After(2));
  const TColor c = metal->Texture().Pixel(0, 0);
  EXPECT_TRUE(c == metal->Light() || c == metal->MedLight() || c == metal->MedDark() ||
              c == metal->Dark());
}

TEST(BrushedMetal, DarkeningBands) {
  struct Case {
    int shading, quantise;
    int x, y;
    int channel;  // of a 0x80 grey on an 8 x 4 control
  };
  // The band number is quantise * (x / 8 + y / 4), rounded half to even, and each band moves the
  // channel by shading. At (4,2): 10 * (0.5 + 0.5) = 10 bands of 4 take 0x80 down to 128 - 40 =
  // 88, 0x58.
  const std::vector<Case> cases = {
      {4, 10, 0, 0, 0x80},   {4, 10, 1, 0, 0x7C},    // 1.25 bands: 1
      {4, 10, 2, 0, 0x78},                           // 2.5: halves to even, 2
      {4, 10, 6, 0, 0x60},                           // 7.5: 8
      {4, 10, 3, 0, 0x70},                           // 3.75: 4
      {4, 10, 4, 2, 0x58},                           // 10
      {4, 10, 7, 3, 0x40},                           // 16.25: 16, 64 darker
      {40, 10, 7, 3, 0x00},  {40, 10, 3, 0, 0x00},   // never below 0
      {0, 10, 7, 3, 0x80},   {4, 0, 7, 3, 0x80},     // no shading
      {-10, 10, 1, 0, 0x8A}, {-10, 10, 7, 3, 0xFF},  // negative: lighter, never above 255
  };
  for (const Case& c : cases) {
    auto metal = std::make_unique<TBrushedMetal>(nullptr);
    metal->SetBounds(0, 0, 8, 4);
    // All four streak colours are set to one grey through member pointers, so the streaks cannot
    // change the pixel and no seed is needed.
    for (auto set : {&TBrushedMetal::SetLight, &TBrushedMetal::SetMedLight,
                     &TBrushedMetal::SetMedDark, &TBrushedMetal::SetDark}) {
      (metal.get()->*set)(0x808080);
    }
    metal->SetShading(c.shading);
    metal->SetQuantise(c.quantise);
    metal->GenerateTexture();
    const auto byte = static_cast<TColor>(c.channel);
    // The expected channel is repeated into all three colour bytes.
    EXPECT_EQ(metal->Texture().Pixel(c.x, c.y), byte | byte << 8 | byte << 16)
        << c.shading << " " << c.quantise << " at " << c.x << "," << c.y;
  }
}

TEST(BrushedMetal, PaintsFromTheCacheAndFiresOnPaintWithANullSender) {
  platform::TSurface surface(nullptr, 20, 10);
  // Parented to the surface, the metal is drawn by Update and Repaint rather than by a direct
  // GenerateTexture call.
  auto* metal = new TBrushedMetal(&surface);
  metal->SetParent(&surface);
  metal->SetBounds(0, 0, 20, 10);
  int paints = 0;
  metal->OnPaint = [&](platform::TObject* sender) {
    EXPECT_EQ(sender, nullptr);
    ++paints;
  };
  platform::SetRandomState(1);
  // The first Update generates the texture from the shared generator, moving its state off 1, and
  // clears the dirty flag.
  surface.Update();
  EXPECT_FALSE(metal->TextureDirty());
  const std::uint32_t after = platform::RandomState();
  EXPECT_NE(after, 1u);
  metal->SetBounds(0, 0, 15, 10);  // a size change alone does not regenerate
  surface.Repaint();
  // The Repaint after the resize drew no numbers, so the cached texture was reused.
  EXPECT_EQ(platform::RandomState(), after);
  // One OnPaint for the Update and one for the Repaint.
  EXPECT_EQ(paints, 2);
  EXPECT_EQ(surface.Bitmap().Pixel(3, 3), metal->Texture().Pixel(3, 3));
  // Changing the shading marks the texture for regeneration without generating it.
  metal->SetShading(5);
  EXPECT_TRUE(metal->TextureDirty());
}

// --- Painted panel ---

TEST(PaintedPanel, AddTextureNoise) {
  struct Case {
    TColor c;
    int amplitude;
  };
  const std::vector<Case> cases = {
      {0x808080, 4}, {0x00FF00, 4}, {0xFF00FF, 9}, {0x808080, 0}, {0x808080, -4}};
  // Amplitude a adds Next(a) - a / 2 to each byte: 4 gives -2..1, 9 gives -4..4, and 0 gives 0. A
  // negative amplitude still draws but adds nothing.
  for (const Case& c : cases) {
    for (std::uint32_t seed : {0u, 1u, 99u, 123456789u}) {
      platform::SetRandomState(seed);
      const TColor got = controls::AddTextureNoise(c.c, c.amplitude);
      test::ReferenceRandom r{seed};
      TColor expected = 0;
      // Lowest byte first, one draw per byte, three draws per colour.
      for (int shift : {0, 8, 16}) {
        const int byte = static_cast<int>((c.c >> shift) & 0xFF);
        const int n = c.amplitude < 0 ? (r.Next(0), 0)
                                      : static_cast<int>(r.Next(c.amplitude)) - c.amplitude / 2;
        // A byte pushed outside 0..255 keeps its old value instead of being clamped, so 0xFF plus
        // 1 stays 0xFF.
        const int v = byte + n >= 0 && byte + n <= 255 ? byte + n : byte;
        expected |= static_cast<TColor>(v) << shift;
      }
      EXPECT_EQ(got, expected) << std::hex << c.c << " " << std::dec << c.amplitude << " seed "
                               << seed;
      EXPECT_EQ(platform::RandomState(), r.state);  // always three draws
    }
  }
}

namespace {

// An 8 x 6 panel covering its surface, filled from black to 0x0000C8, with grey Border1 and light
// Border2. The surface colour 0x123456 shows wherever the panel leaves a pixel transparent. The
// constructor ends with Update, so the panel is already drawn.
struct PanelOnSurface {
  platform::TSurface surface{nullptr, 8, 6};
  TPaintedPanel* panel = new TPaintedPanel(&surface);
  PanelOnSurface(int rounding, int texture) {
    surface.SetColor(0x123456);
    panel->SetParent(&surface);
    panel->SetBounds(0, 0, 8, 6);
    panel->SetFill1(0x000000);
    panel->SetFill2(0x0000C8);
    panel->SetBorder1(0x808080);
    panel->SetBorder2(0xE0E0E0);
    panel->SetRounding(rounding);
    panel->SetTexture(texture);
    surface.Update();
  }
  TColor At(int x, int y) { return surface.Bitmap().Pixel(x, y); }
};

}  // namespace

TEST(PaintedPanel, GradientBorderStripsAndTransparentCorners) {
  PanelOnSurface p(4, 0);  // Texture 0: a clean gradient
  struct Case {
    const char* what;
    int x, y;
    TColor expected;
  };
  const std::vector<Case> cases = {
      {"corner, outside the rounding", 0, 0, 0x123456},
      {"interior near the origin", 1, 1, 0x00001D},  // 200 * (1/8 + 1/6) / 2 = 29.2
      {"interior", 4, 3, 0x000064},                  // t = (0.5 + 0.5) / 2: 100
      {"top border", 3, 0, 0x808080},
      {"left border", 0, 3, 0x808080},
      {"top border in the right strip", 6, 0, 0xE0E0E0},
      {"right border", 7, 3, 0xE0E0E0},
      {"bottom border", 3, 5, 0xE0E0E0},
      {"bottom-right corner, outside", 7, 5, 0x123456},
  };
  // Border1 runs along the top and left, Border2 along the right and bottom. At rounding 4 the top
  // row already switches to Border2 at x = 6, and the corner pixels stay transparent.
  for (const Case& c : cases) EXPECT_EQ(p.At(c.x, c.y), c.expected) << c.what;
  // The fraction never reaches 1 inside the panel: the last pixel is short of Fill2.
  EXPECT_LT(p.panel->PanelBitmap().Pixel(6, 4), 0x0000C8u);
}

TEST(PaintedPanel, RoundingOfOneOrLessGivesSquareCornersAndOneBorderColour) {
  // With rounding 0 or 1 every corner, and the right and bottom edges, are Border1 grey.
  for (int rounding : {0, 1}) {
    PanelOnSurface p(rounding, 0);
    for (auto [x, y] :
         std::vector<std::pair<int, int>>{{0, 0}, {7, 0}, {0, 5}, {7, 5}, {7, 3}, {3, 5}}) {
      EXPECT_EQ(p.At(x, y), 0x808080u) << rounding << " at " << x << "," << y;
    }
  }
}

TEST(PaintedPanel, AWhiteResultIsTransparent) {
  PanelOnSurface p(0, 0);
  p.panel->SetBorder2(0xFFFFFF);
  p.panel->SetRounding(4);
  p.surface.Update();
  // With Border2 white, the right border pixel shows the surface colour instead.
  EXPECT_EQ(p.At(7, 3), 0x123456u);
}

TEST(PaintedPanel, NoiseStaysWithinTheBytesAndFollowsTheColumnOrder) {
  const std::uint32_t seed = 4242;
  platform::TSurface surface(nullptr, 8, 6);
  auto* panel = new TPaintedPanel(&surface);
  panel->SetBounds(0, 0, 8, 6);
  panel->SetFill1(0x00FF00);  // red and blue at 0, green at 255: noise can only go one way
  panel->SetFill2(0x00FF00);
  panel->SetRounding(0);
  // No parent: the panel is generated directly.
  platform::SetRandomState(seed);
  panel->GeneratePanel();
  test::ReferenceRandom r{seed};
  // Columns outer and rows inner, in the panel's own drawing order. Each interior pixel takes
  // three draws of Next(4) - 2, so 6 x 4 x 3 = 72 in all; the one-pixel border draws nothing, as
  // the final state check shows.
  for (int x = 1; x < 7; ++x) {
    for (int y = 1; y < 5; ++y) {
      TColor expected = 0;
      for (int shift : {0, 8, 16}) {
        const int byte = static_cast<int>((0x00FF00u >> shift) & 0xFF);
        const int n = static_cast<int>(r.Next(4)) - 2;
        expected |= static_cast<TColor>(byte + n >= 0 && byte + n <= 255 ? byte + n : byte)
                    << shift;
      }
      EXPECT_EQ(panel->PanelBitmap().Pixel(x, y), expected) << x << "," << y;
    }
  }
  EXPECT_EQ(platform::RandomState(), r.state);
}

TEST(PaintedPanel, ANegativeTextureAddsNoNoiseButDrawsAsMany) {
  for (int texture : {-4, 4}) {
    platform::TSurface surface(nullptr, 8, 6);
    auto* panel = new TPaintedPanel(&surface);
    panel->SetBounds(0, 0, 8, 6);
    panel->SetRounding(0);
    panel->SetTexture(texture);
    platform::SetRandomState(7);
    panel->GeneratePanel();
    // Both signs make the same 72 draws. A negative texture leaves (3,2) as the plain blend
    // between 0x00FF00 and 0x008000, the fills of a panel with none set, at 3 / 8 + 2 / 6 on the
    // 0..2 scale.
    EXPECT_EQ(platform::RandomState(), test::ReferenceRandom{7}.After(3 * 6 * 4)) << texture;
    if (texture < 0) {
      EXPECT_EQ(panel->PanelBitmap().Pixel(3, 2),
                BlendColour(0x00FF00, 0x008000, 0, 2, 3 / 8.0 + 2 / 6.0));
    }
  }
}

TEST(PaintedPanel, PanelsSideBySideShareTheParentsGradient) {
  platform::TSurface surface(nullptr, 20, 10);
  TPaintedPanel* panels[2] = {new TPaintedPanel(&surface), new TPaintedPanel(&surface)};
  for (int i = 0; i < 2; ++i) {
    panels[i]->SetParent(&surface);
    panels[i]->SetBounds(10 * i, 0, 10, 10);
    panels[i]->SetTexture(0);
    panels[i]->SetRounding(0);
    panels[i]->SetShadeInParent(true);
  }
  surface.Update();
  // With ShadeInParent the gradient spans the parent's 20 x 10 area, so surface pixel x uses x /
  // 20 + 5 / 10 whichever panel it falls in; x = 11 gives 1.05 on the 0..2 scale.
  for (int x : {1, 8, 11, 18}) {
    EXPECT_EQ(surface.Bitmap().Pixel(x, 5),
              BlendColour(0x00FF00, 0x008000, 0, 2, x / 20.0 + 5 / 10.0))
        << x;
  }
  // Without a parent the panel's own area is the reference.
  TPaintedPanel alone(nullptr);
  // The left edge at 30 does not matter here: the gradient is taken over the panel's own 10 x 10,
  // so (5,5) is 0.5 + 0.5, the middle of the blend.
  alone.SetBounds(30, 0, 10, 10);
  alone.SetTexture(0);
  alone.SetShadeInParent(true);
  alone.GeneratePanel();
  EXPECT_EQ(alone.PanelBitmap().Pixel(5, 5), BlendColour(0x00FF00, 0x008000, 0, 2, 0.5 + 0.5));
}

// --- Private generators ---

TEST(PrivateGenerator, TexturesMatchTheSharedGeneratorsAndLeaveItAlone) {
  // One row of callbacks per control type lets the same checks run on both. Each static_cast
  // matches the type its make returns.
  struct Control {
    std::string name;
    std::function<std::unique_ptr<platform::TGraphicControl>()> make;
    std::function<void(platform::TGraphicControl&, platform::TRandomGenerator*)> setGenerator;
    std::function<void(platform::TGraphicControl&)> generate;
    std::function<const platform::TBitmap&(platform::TGraphicControl&)> picture;
    std::function<bool(platform::TGraphicControl&)> dirty;
  };
  const std::vector<Control> controlsUnderTest = {
      {"brushed metal", [] { return std::make_unique<TBrushedMetal>(nullptr); },
       [](platform::TGraphicControl& c, platform::TRandomGenerator* g) {
         static_cast<TBrushedMetal&>(c).SetGenerator(g);
       },
       [](platform::TGraphicControl& c) { static_cast<TBrushedMetal&>(c).GenerateTexture(); },
       [](platform::TGraphicControl& c) -> const platform::TBitmap& {
         return static_cast<TBrushedMetal&>(c).Texture();
       },
       [](platform::TGraphicControl& c) { return static_cast<TBrushedMetal&>(c).TextureDirty(); }},
      {"painted panel", [] { return std::make_unique<TPaintedPanel>(nullptr); },
       [](platform::TGraphicControl& c, platform::TRandomGenerator* g) {
         static_cast<TPaintedPanel&>(c).SetGenerator(g);
       },
       [](platform::TGraphicControl& c) { static_cast<TPaintedPanel&>(c).GeneratePanel(); },
       [](platform::TGraphicControl& c) -> const platform::TBitmap& {
         return static_cast<TPaintedPanel&>(c).PanelBitmap();
       },
       [](platform::TGraphicControl& c) { return static_cast<TPaintedPanel&>(c).PanelDirty(); }},
  };
  for (const Control& c : controlsUnderTest) {
    const std::uint32_t seed = 0x5EED;
    auto shared = c.make();
    shared->SetBounds(0, 0, 23, 17);
    platform::SetRandomState(seed);
    c.generate(*shared);
    const std::uint32_t sharedEnd = platform::RandomState();
    // Guards that generation drew at all; otherwise the later state comparisons would prove
    // nothing.
    ASSERT_NE(sharedEnd, seed) << c.name;

    auto own = c.make();
    own->SetBounds(0, 0, 23, 17);
    platform::TRandomGenerator generator(seed);
    // The shared state is moved to 42 so any draw from it would show.
    platform::SetRandomState(42);
    c.setGenerator(*own, &generator);
    // Setting a generator marks the picture dirty.
    EXPECT_TRUE(c.dirty(*own)) << c.name;
    c.generate(*own);
    // Same pixels and same end state: the private generator made the draws the shared one did,
    // while the shared state stayed at 42.
    EXPECT_EQ(c.picture(*own).Pixels(), c.picture(*shared).Pixels()) << c.name;
    EXPECT_EQ(generator.State(), sharedEnd) << c.name;
    EXPECT_EQ(platform::RandomState(), 42u) << c.name;

    // Back to the shared generator: it draws from there again.
    c.setGenerator(*own, nullptr);
    platform::SetRandomState(seed);
    c.generate(*own);
    EXPECT_EQ(platform::RandomState(), sharedEnd) << c.name;
    EXPECT_EQ(c.picture(*own).Pixels(), c.picture(*shared).Pixels()) << c.name;
  }
}

TEST(PrivateGenerator, APaintedPanelOnASurfaceDrawsFromItsOwnGenerator) {
  platform::TSurface surface(nullptr, 20, 10);
  auto* panel = new TPaintedPanel(&surface);
  panel->SetParent(&surface);
  panel->SetBounds(0, 0, 20, 10);
  platform::TRandomGenerator generator(3);
  panel->SetGenerator(&generator);
  // The first Update generates from the private generator seeded with 3.
  surface.Update();
  EXPECT_FALSE(panel->PanelDirty());
  platform::SetRandomState(9);
  // Nothing is dirty, so this Update regenerates nothing.
  surface.Update();
  panel->SetGenerator(&generator);  // marks the panel for regeneration and asks for a repaint
  EXPECT_TRUE(panel->PanelDirty());
  EXPECT_TRUE(surface.NeedsUpdate());
  surface.Update();
  // Regeneration drew only from the private generator.
  EXPECT_EQ(platform::RandomState(), 9u);
  EXPECT_NE(generator.State(), 3u);
}

TEST(PrivateGenerator, TextureNoiseFromAPrivateGenerator) {
  for (int amplitude : {4, 9, 0, -4}) {
    for (std::uint32_t seed : {0u, 99u, 123456789u}) {
      platform::SetRandomState(seed);
      // With no generator or a nullptr, the call draws from the shared state. A given generator
      // makes the same draws from itself and leaves the shared state at 5.
      const TColor shared = controls::AddTextureNoise(0x808080, amplitude);
      const std::uint32_t sharedEnd = platform::RandomState();
      platform::TRandomGenerator generator(seed);
      platform::SetRandomState(5);
      EXPECT_EQ(controls::AddTextureNoise(0x808080, amplitude, &generator), shared)
          << amplitude << " " << seed;
      EXPECT_EQ(generator.State(), sharedEnd);
      EXPECT_EQ(platform::RandomState(), 5u);
      platform::SetRandomState(seed);
      EXPECT_EQ(controls::AddTextureNoise(0x808080, amplitude, nullptr), shared);
    }
  }
}
