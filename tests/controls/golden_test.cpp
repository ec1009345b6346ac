// Pixel-exact comparisons of rendered pictures with the PNG files in
// golden/. To regenerate them after an intended change of the look:
//   CORVANE_UPDATE_GOLDEN=1 build/tests/corvane_controls_tests --gtest_filter='Golden*'
// then look at the new files before committing them. The labelled knob
// depends on the Debian font packages (fonts-liberation) and FreeType;
// the other pictures use no text.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "controls/brushed_metal.h"
#include "controls/painted_panel.h"
#include "controls/rubber_knob.h"
#include "controls/test_support.h"
#include "platform/random.h"
#include "platform/ui/widgets/surface.h"
#include "support/golden_picture.h"

using namespace corvane;
using platform::TBitmap;
using platform::TColor;

namespace {

void ExpectMatchesGolden(const TBitmap& actual, const std::string& name) {
  test::ExpectMatchesGolden(actual, CORVANE_GOLDEN_DIR, name);
}

// A 45 x 45 knob face on white, centred at (21, 21) as the knob lays it: a
// grey ring around a green cap, with a lighter upper left, in a few exact
// colours.
void DrawFace(TBitmap& b, bool disabled) {
  b.SetSize(45, 45);
  b.Fill(0xFFFFFF);
  for (int y = 0; y < 45; ++y) {
    for (int x = 0; x < 45; ++x) {
      const int dx = x - 21;
      const int dy = y - 21;
      const int r2 = dx * dx + dy * dy;
      if (r2 > 21 * 21) continue;
      TColor c =
          r2 > 15 * 15 ? (dx + dy < 0 ? 0xB0B0B0 : 0x707070) : (dx + dy < 0 ? 0x40C040 : 0x208020);
      if (disabled) c = r2 > 15 * 15 ? 0xC8C8C8 : 0x989898;
      b.SetPixel(x, y, c);
    }
  }
}

controls::TRubberKnob* EditorKnob(platform::TComponent& owner) {
  auto* knob = new controls::TRubberKnob(&owner);
  platform::TImage* face = test::SolidImage(&owner, 45, 45, 0);
  platform::TImage* faceDis = test::SolidImage(&owner, 45, 45, 0);
  DrawFace(face->Picture(), false);
  DrawFace(faceDis->Picture(), true);
  knob->SetBounds(0, 0, 94, 84);
  knob->SetMainImage(face);
  knob->SetDisabledImage(faceDis);
  knob->SetDiameter(42);
  knob->SetTextRadius(33);
  knob->SetTickRadius(24);
  knob->SetDotRadius(9);
  knob->SetTicks(9);
  knob->SetColour(0xFBFBFB);
  knob->SetHilight(0xF8F0F8);
  knob->SetShadow(0x505050);
  knob->SetLabels(nullptr);
  return knob;
}

}  // namespace

TEST(Golden, KnobPictureEnabledAndDisabled) {
  for (bool enabled : {true, false}) {
    platform::TComponent owner(nullptr);
    controls::TRubberKnob* knob = EditorKnob(owner);
    knob->SetShowTicks("  ");
    knob->SetEnabled(enabled);
    knob->Paint();
    ExpectMatchesGolden(knob->Picture(), enabled ? "knob.png" : "knob_disabled.png");
  }
}

TEST(Golden, KnobPictureWithLabels) {
  platform::TComponent owner(nullptr);
  controls::TRubberKnob* knob = EditorKnob(owner);
  platform::TFont font;
  font.name = "MS Sans Serif";
  font.height = -11;
  knob->SetFont(font);
  platform::TStringList labels{"2KHz", "4K", "8K", "16K", "Off"};
  knob->SetLabels(&labels);
  knob->SetBotLabNudge(0.12f);
  knob->SetDoHilight(true);
  knob->Paint();
  ExpectMatchesGolden(knob->Picture(), "knob_labels.png");
}

TEST(Golden, BrushedMetal) {
  controls::TBrushedMetal metal(nullptr);
  metal.SetBounds(0, 0, 120, 48);
  platform::SetRandomState(0x2468ACE);
  metal.GenerateTexture();
  ExpectMatchesGolden(metal.Texture(), "brushed_metal.png");
}

TEST(Golden, PanelsSharingOneGradient) {
  platform::TSurface surface(nullptr, 120, 50);
  surface.SetColor(0xE3E3E3);
  platform::SetRandomState(99);
  for (int i = 0; i < 2; ++i) {
    auto* panel = new controls::TPaintedPanel(&surface);
    panel->SetParent(&surface);
    panel->SetBounds(4 + 58 * i, 4, 54, 42);
    panel->SetFill1(0x00B300);
    panel->SetFill2(0x006C00);
    panel->SetShadeInParent(true);
  }
  surface.Update();
  ExpectMatchesGolden(surface.Bitmap(), "panels.png");
}
