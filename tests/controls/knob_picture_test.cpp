#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "controls/artwork.h"
#include "controls/drawing_helpers.h"
#include "controls/rubber_knob.h"
#include "controls/test_support.h"
#include "platform/float_convert.h"
#include "platform/ui/raster/bitmap.h"
#include "platform/ui/raster/canvas.h"

using namespace corvane;
using controls::TRubberKnob;
using platform::TBitmap;
using platform::TColor;

namespace {

constexpr TColor kBack = 0xFFFFFF;

// A 100 x 100 knob whose picture is all background: no labels, no ticks,
// no body. Tests then draw single parts into it.
struct BlankKnob {
  TRubberKnob knob{nullptr};
  BlankKnob() {
    knob.SetLabels(nullptr);
    knob.SetTicks(0);
    knob.Paint();
  }
  TColor At(int x, int y) const { return knob.Picture().Pixel(x, y); }
};

// The 4 x 4 pixels from (x, y) as characters through a legend.
std::vector<std::string> Grid(const TBitmap& b, int x0, int y0,
                              const std::vector<std::pair<TColor, char>>& legend) {
  std::vector<std::string> rows;
  for (int y = y0; y < y0 + 4; ++y) {
    std::string row;
    for (int x = x0; x < x0 + 4; ++x) {
      char ch = '?';
      for (const auto& [c, l] : legend) {
        if (b.Pixel(x, y) == c) ch = l;
      }
      row += ch;
    }
    rows.push_back(row);
  }
  return rows;
}

// Records the labels BuildPicture asks for.
class LabelSpy : public TRubberKnob {
 public:
  LabelSpy() : TRubberKnob(nullptr) {}
  struct Call {
    platform::TPoint anchor;
    std::string text;
    int nudge;
    float dirX, dirY;
  };
  std::vector<Call> calls;
  void DrawLabel(platform::TPoint anchor, const std::string& text, int nudge, float dirX,
                 float dirY) override {
    calls.push_back({anchor, text, nudge, dirX, dirY});
  }
};

}  // namespace

TEST(KnobTicks, ColourTableByAngle) {
  const TColor c = 1;
  const TColor s = 2;
  const std::vector<std::pair<int, std::array<TColor, 4>>> cases = {
      {359, {s, c, s, c}}, {331, {s, c, s, c}}, {330, {s, s, s, c}},
      {301, {s, s, s, c}}, {300, {s, s, c, c}}, {296, {s, s, c, c}},
      {295, {c, c, c, c}}, {90, {c, c, c, c}},  {0, {c, c, c, c}},
  };
  for (const auto& [deg, colours] : cases)
    EXPECT_EQ(TRubberKnob::TickColours(deg, c, s), colours) << deg;
}

TEST(KnobTicks, SoftColourIsThirtyPercentFromShadowToColour) {
  EXPECT_EQ(controls::BlendColour(0x505050, 0xFBFBFB, 0, 1, 0.3), 0x838383u);
}

TEST(KnobTicks, DrawTickEmbossing) {
  struct Case {
    bool hilight, shadow;
    std::vector<std::string> expected;  // 4 x 4 from (9, 9); the point is (10, 10)
  };
  const std::vector<Case> cases = {
      {false, false, {"....", ".ab.", ".cd.", "...."}},
      {true, false, {"HH..", "Hab.", ".cd.", "...."}},
      {false, true, {"ab..", "cdS.", ".SS.", "...."}},  // a shadow alone moves the tick up-left
      {true, true, {"HH..", "Hab.", ".cdS", "..SS"}},
  };
  for (const Case& c : cases) {
    BlankKnob k;
    k.knob.SetHilight(0x0000AA);
    k.knob.SetShadow(0x0000BB);
    k.knob.SetDoHilight(c.hilight);
    k.knob.SetDoShadow(c.shadow);
    k.knob.DrawTick({10, 10}, {0x01, 0x02, 0x03, 0x04});
    EXPECT_EQ(Grid(k.knob.Picture(), 9, 9,
                   {{kBack, '.'},
                    {0x0000AA, 'H'},
                    {0x0000BB, 'S'},
                    {1, 'a'},
                    {2, 'b'},
                    {3, 'c'},
                    {4, 'd'}}),
              c.expected)
        << c.hilight << c.shadow;
  }
}

TEST(KnobTicks, ShowTicksMarksSmallTicksBySpaces) {
  struct Case {
    std::string showTicks;
    std::vector<bool> small;
  };
  const std::vector<Case> cases = {
      {"  ", {true, true, false, false, false, false, false, false, false}},
      {" x ", {true, false, true, false, false, false, false, false, false}},
      {"", {false, false, false, false, false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    TRubberKnob knob(nullptr);
    knob.SetLabels(nullptr);
    knob.SetTicks(9);
    knob.SetDoShadow(false);
    knob.SetShowTicks(c.showTicks);
    knob.Paint();
    for (int i = 0; i < 9; ++i) {
      const auto p = knob.PointOnArc(static_cast<float>(i), 9, knob.TickRadius(), false);
      // A full tick without embossing is a bare 2 x 2 block at the point.
      const bool full = knob.Picture().Pixel(p.x + 1, p.y + 1) != kBack;
      EXPECT_NE(knob.Picture().Pixel(p.x, p.y), kBack);
      EXPECT_EQ(full, !c.small[static_cast<std::size_t>(i)])
          << "'" << c.showTicks << "' tick " << i;
    }
  }
}

TEST(KnobBody, CopiesTheBodyWithoutWhiteAndOnlyWithBothImages) {
  platform::TComponent owner(nullptr);
  platform::TImage* main = test::SolidImage(&owner, 5, 5, 0x00AA00);
  main->Picture().SetPixel(2, 2, 0xFFFFFF);
  platform::TImage* disabled =
      test::SolidImage(&owner, 3, 3, 0x777777);  // smaller than the main image
  struct Case {
    bool withMain, withDisabled, enabled;
    std::vector<std::string> expected;  // 4 x 4 from (48, 48); Diameter 4 puts the body at 48..52
  };
  const std::vector<Case> cases = {
      {true, true, true, {"MMMM", "MMMM", "MM.M", "MMMM"}},
      // Disabled: the smaller image is read only inside its own edge.
      {true, true, false, {"DDD.", "DDD.", "DDD.", "...."}},
      {true, false, true, {"....", "....", "....", "...."}},
      {false, true, false, {"....", "....", "....", "...."}},
  };
  for (const Case& c : cases) {
    BlankKnob k;
    k.knob.SetDiameter(4);
    k.knob.SetMainImage(c.withMain ? main : nullptr);
    k.knob.SetDisabledImage(c.withDisabled ? disabled : nullptr);
    k.knob.SetEnabled(c.enabled);
    k.knob.Paint();
    EXPECT_EQ(Grid(k.knob.Picture(), 48, 48, {{kBack, '.'}, {0x00AA00, 'M'}, {0x777777, 'D'}}),
              c.expected)
        << c.withMain << c.withDisabled << c.enabled;
  }
}

// The knob lays its 42-pixel body with the face's (21, 21) on its centre,
// the centre of the tick ring and the dot's orbit: the face's ring and its
// cap must come out centred there, as far to each side as up and down.
TEST(KnobBody, TheFaceArtSitsCentredOnTheKnob) {
  platform::TComponent owner(nullptr);
  platform::TImage* main = test::SolidImage(&owner, 45, 45, 0);
  platform::TImage* disabled = test::SolidImage(&owner, 45, 45, 0);
  for (controls::KnobRing ring :
       {controls::KnobRing::Plain, controls::KnobRing::Light, controls::KnobRing::Dark}) {
    for (bool enabled : {true, false}) {
      controls::DrawKnobFace(main->Picture(), ring, false);
      controls::DrawKnobFace(disabled->Picture(), ring, true);
      BlankKnob k;
      k.knob.SetDiameter(42);
      k.knob.SetMainImage(main);
      k.knob.SetDisabledImage(disabled);
      k.knob.SetEnabled(enabled);
      k.knob.Paint();
      const int cx = k.knob.Width() / 2;
      const int cy = k.knob.Height() / 2;
      // The face's extent, and the cap's: the cap is what the groove, the
      // face's darkest ring, encloses; it is found along the centre lines.
      int left = cx, right = cx, top = cy, bottom = cy;
      for (int y = 0; y < k.knob.Height(); ++y) {
        for (int x = 0; x < k.knob.Width(); ++x) {
          if (k.At(x, y) == kBack) continue;
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
      }
      SCOPED_TRACE(testing::Message()
                   << "ring " << static_cast<int>(ring) << (enabled ? "" : " disabled"));
      EXPECT_EQ(cx - left, right - cx);
      EXPECT_EQ(cy - top, bottom - cy);
      EXPECT_EQ(right - left, 42);
      const TColor groove = k.At(cx, cy - 15);  // inner radius 15.5, groove 14.5 to 15.5
      EXPECT_EQ(k.At(cx, cy + 15), groove);
      EXPECT_EQ(k.At(cx - 15, cy), groove);
      EXPECT_EQ(k.At(cx + 15, cy), groove);
      EXPECT_NE(k.At(cx, cy - 14), groove);
      EXPECT_NE(k.At(cx + 14, cy), groove);
    }
  }
}

TEST(KnobBody, KeepsTextColoursWhereTheBodyCornersReachTheTickRing) {
  platform::TComponent owner(nullptr);
  BlankKnob k;
  k.knob.SetTickRadius(10);  // limit Round(10 / sqrt 2) = 7, ring 8 < d < 12
  k.knob.SetDiameter(40);
  k.knob.SetColour(0x000011);
  k.knob.SetShadow(0x000022);
  k.knob.SetHilight(0x000033);
  k.knob.Paint();
  struct Case {
    int dx, dy;  // offset of the target from the body's centre
    TColor before;
    bool kept;
  };
  const std::vector<Case> cases = {
      {8, 8, 0x000011, true},     // Colour in the ring corner
      {-8, 8, 0x000022, true},    // Shadow, DoShadow set
      {8, -8, 0x000033, false},   // Hilight, DoHilight not set
      {9, 9, 0x000044, false},    // another colour
      {8, 0, 0x000011, false},    // not in a corner (ay within the limit)
      {14, 14, 0x000011, false},  // corner, but outside the ring
  };
  TBitmap& picture = k.knob.Picture();
  for (const Case& c : cases) picture.SetPixel(50 + c.dx, 50 + c.dy, c.before);
  k.knob.SetMainImage(test::SolidImage(&owner, 40, 40, 0x00AA00));
  k.knob.SetDisabledImage(test::SolidImage(&owner, 40, 40, 0x777777));
  k.knob.CompositeBody();
  for (const Case& c : cases) {
    EXPECT_EQ(picture.Pixel(50 + c.dx, 50 + c.dy), c.kept ? c.before : 0x00AA00u)
        << c.dx << "," << c.dy;
  }
}

TEST(KnobLabels, BuildPictureAnchorsNudgesAndDirections) {
  struct Case {
    std::vector<std::string> labels;
    float botLabNudge;
    std::vector<int> nudgeSign;  // +1 moved right by the nudge, -1 left, 0 not moved
  };
  const std::vector<Case> cases = {
      {{"-20db", "0db", "+20db"}, 0.12f, {1, 0, -1}},
      {{"50 Hz", "100", "200", "400", "800 Hz"}, 0.12f, {1, 0, 0, 0, -1}},
      {{"100", "200", "300"}, 0.12f, {0, 0, 0}},  // numeric end labels never move
      {{"-20db", "0db", "+20db"}, 0.0f, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    LabelSpy knob;
    knob.SetBounds(0, 0, 94, 84);
    knob.SetTextRadius(33);
    knob.SetBotLabNudge(c.botLabNudge);
    platform::TStringList list;
    for (const auto& s : c.labels) list.Add(s);
    knob.SetLabels(&list);
    knob.Paint();
    ASSERT_EQ(knob.calls.size(), c.labels.size());
    platform::TCanvas measure;
    measure.Font() = knob.Font();
    const int m = std::max(measure.TextWidth(c.labels.front()), measure.TextWidth(c.labels.back()));
    const int step = platform::RoundToInt(m * static_cast<double>(c.botLabNudge));
    ASSERT_GT(m, 0);
    const int n = static_cast<int>(c.labels.size());
    for (int i = 0; i < n; ++i) {
      const auto& call = knob.calls[static_cast<std::size_t>(i)];
      const auto a = knob.PointOnArc(static_cast<float>(i), n, 33, true);
      EXPECT_EQ(call.anchor, (platform::TPoint{a.x, a.y}));
      EXPECT_EQ(call.text, c.labels[static_cast<std::size_t>(i)]);
      EXPECT_EQ(call.nudge, c.nudgeSign[static_cast<std::size_t>(i)] * step)
          << c.labels[static_cast<std::size_t>(i)];
      EXPECT_FLOAT_EQ(call.dirX, static_cast<float>((a.x - 47) / 33.0));
      EXPECT_FLOAT_EQ(call.dirY, static_cast<float>((42 - a.y) / 33.0));
    }
  }
  // A single label sits at the top, centred: no division of zero by zero.
  LabelSpy one;
  platform::TStringList single{"Gain"};
  one.SetLabels(&single);
  one.Paint();
  ASSERT_EQ(one.calls.size(), 1u);
  EXPECT_EQ(one.calls[0].anchor, (platform::TPoint{50, 50 - 39}));
  EXPECT_EQ(one.calls[0].dirX, 0.0f);
  EXPECT_EQ(one.calls[0].dirY, 1.0f);
}

TEST(KnobLabels, DrawLabelPlacement) {
  struct Case {
    const char* rule;
    int labelCount;
    std::string text;
    float dirX, dirY;
    int nudge;
    // expected left and top from the text's width w, height h and
    // character width cw, for the anchor (50, 40)
    int (*left)(int w, int cw);
    int (*top)(int h);
  };
  auto mid = [](int h) { return 40 - h / 2; };
  const std::vector<Case> cases = {
      {"side-aligned, left half, odd count", 3, "0db", -0.5f, 0.5f, 0,
       [](int w, int cw) { return 50 - w + platform::RoundToInt(0.5 * cw); }, mid},
      {"centred, two characters, even count", 4, "C2", -0.5f, 0.5f, 0,
       [](int w, int) { return 50 - w / 2; }, mid},
      {"centred, right half", 4, "C5", 0.5f, 0.5f, 0, [](int w, int) { return 50 - w / 2; }, mid},
      {"side-aligned by length, right half", 4, "1 Oct", 0.5f, 0.5f, 0,
       [](int, int cw) { return 50 - platform::RoundToInt(0.5 * cw); }, mid},
      {"one character: nine tenths of its width", 3, "8", 0.75f, 0.5f, 0,
       [](int, int cw) { return 50 - platform::RoundToInt(0.75 * cw); }, mid},
      {"at the top, centred whatever its length", 3, "Centre", 0.005f, 1.0f, 0,
       [](int w, int) { return 50 - w / 2; }, mid},
      {"below the centre it rises", 4, "C2", 0.5f, -0.6f, 0, [](int w, int) { return 50 - w / 2; },
       [](int h) { return 40 - h / 2 - platform::RoundToInt(0.4 * 0.2 * h); }},
      {"nudged", 4, "C2", 0.5f, 0.5f, 3, [](int w, int) { return 50 - w / 2 + 3; }, mid},
      {"Off is bold", 3, "Off", 0.5f, 0.5f, 0,
       [](int, int cw) { return 50 - platform::RoundToInt(0.5 * cw); }, mid},
  };
  for (const Case& c : cases) {
    BlankKnob k;
    platform::TStringList list;
    for (int i = 0; i < c.labelCount; ++i) list.Add("x");
    k.knob.SetLabels(&list);  // the count decides the odd-count rule
    k.knob.SetColour(0x0000AA);
    k.knob.SetShadow(0x0000BB);
    k.knob.Paint();
    // Clear the labels Paint drew, then draw the one under test.
    k.knob.Picture().Fill(kBack);
    k.knob.DrawLabel({50, 40}, c.text, c.nudge, c.dirX, c.dirY);
    EXPECT_FALSE(k.knob.Picture().Canvas().Font().bold) << c.rule;

    TBitmap expected(100, 100, kBack);
    platform::TCanvas& e = expected.Canvas();
    e.Font() = k.knob.Font();
    e.Brush().style = platform::TBrushStyle::Clear;
    const platform::TTextExtent ext = e.TextExtent(c.text);
    const int length = static_cast<int>(c.text.size());
    const int cw = length == 1 ? platform::RoundToInt(0.9 * ext.width)
                               : platform::RoundToInt(static_cast<double>(ext.width) / length);
    const int left = c.left(ext.width, cw);
    const int top = c.top(ext.height);
    e.Font().bold = c.text == "Off";
    e.Font().color = 0x0000BB;
    e.TextOut(left + 1, top + 1, c.text);
    e.Font().color = 0x0000AA;
    e.TextOut(left, top, c.text);
    EXPECT_EQ(k.knob.Picture().Pixels(), expected.Pixels()) << c.rule;
  }
}

TEST(KnobLabels, EmptyTextDrawsNothing) {
  BlankKnob k;
  k.knob.DrawLabel({50, 40}, "", 0, 0.5f, 0.5f);
  for (TColor c : k.knob.Picture().Pixels()) ASSERT_EQ(c, kBack);
}
