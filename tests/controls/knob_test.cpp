/*
 * Tests a rotary knob control. They cover the mapping from tick indices and values to points and
 * angles on its arc, and the reverse mapping from a pointer position to a value, with optional
 * snapping to ticks. They also cover the dot and shimmer images drawn on the arc, pointer drags
 * with capture and their change events, and which setters make the cached picture stale. Geometry
 * tests use BuiltKnob, which is driven directly with no surface. Pointer tests use KnobWithDot, so
 * that surface mouse events reach the knob. Most cases are tables checked in a loop, and each
 * failure prints its case.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "controls/rubber_knob.h"
#include "controls/test_support.h"
#include "platform/random.h"
#include "platform/ui/widgets/surface.h"

using namespace corvane;
using controls::TRubberKnob;
using platform::TMouseButton;

namespace {

// A bare 100 x 100 knob with its picture built, so that the centre is (50, 50).
struct BuiltKnob {
  // No owner and no parent, so only direct calls reach this knob.
  TRubberKnob knob{nullptr};
  BuiltKnob() {
    knob.SetLabels(nullptr);
    knob.Paint();
  }
};

// Maps the negative angles that PointOnArc can return into 0..359, so -26 becomes 334 and -64
// becomes 296; inputs below -360 would stay negative.
int Normalised(int degrees) { return degrees < 0 ? degrees + 360 : degrees; }

// A 100 x 100 knob at the surface's corner with a white dot, painted once.
TRubberKnob* KnobWithDot(platform::TSurface& surface) {
  // The surface is both owner and parent, and callers never delete the knob while it stays on the
  // surface.
  auto* knob = new TRubberKnob(&surface);
  knob->SetParent(&surface);
  knob->SetBounds(0, 0, 100, 100);
  knob->SetDotImage(test::SolidImage(&surface, 6, 6, 0xFFFFFF));
  // Paints once, so the knob's picture and dot position exist before any mouse event.
  surface.Update();
  return knob;
}

}  // namespace

// Angles are rounded degrees counter-clockwise from the right with y up. The scale runs clockwise
// from 244 over the top (90) to 296, which leaves a gap at the bottom. With 9 ticks the step is
// about 38.6, so tick 1 lands at 206, and the middle tick lands at 90.
TEST(KnobGeometry, TickAnglesForNineAndElevenTicks) {
  BuiltKnob k;
  const std::vector<std::pair<int, std::vector<int>>> cases = {
      {9, {244, 206, 167, 129, 90, 51, 13, 334, 296}},
      {11, {244, 213, 183, 152, 121, 90, 59, 28, 357, 327, 296}},
  };
  for (const auto& [count, angles] : cases) {
    for (int i = 0; i < count; ++i) {
      // The arguments are the tick index as a float, the tick count, radius 30 and no stretch.
      EXPECT_EQ(Normalised(k.knob.PointOnArc(static_cast<float>(i), count, 30, false).degrees),
                angles[static_cast<std::size_t>(i)])
          << count << " ticks, tick " << i;
    }
  }
}

// Radius 39 about centre (50, 50) puts unstretched end points at x 11 and 89. Stretch moves those
// end points one pixel further out, to 10 and 90, while the top point stays at y 11.
TEST(KnobGeometry, PointsOnTheArcWithAndWithoutStretch) {
  BuiltKnob k;
  k.knob.SetWedge(0.5f);  // three positions: left, top, right
  struct Case {
    float index;
    int count;
    bool stretch;
    int x, y, degrees;
  };
  const std::vector<Case> cases = {
      {0, 3, false, 11, 50, 180},
      {0, 3, true, 10, 50, 180},
      {1, 3, true, 50, 11, 90},
      {2, 3, false, 89, 50, 0},
      {2, 3, true, 90, 50, 0},
      // One position sits at the middle of the scale, whatever the wedge.
      {0, 1, false, 50, 11, 90},
  };
  for (const Case& c : cases) {
    const auto p = k.knob.PointOnArc(c.index, c.count, 39, c.stretch);
    EXPECT_EQ(p.x, c.x) << c.index << "/" << c.count << " stretch " << c.stretch;
    EXPECT_EQ(p.y, c.y) << c.index << "/" << c.count;
    EXPECT_EQ(p.degrees, c.degrees) << c.index << "/" << c.count;
  }
  // Repeats the single-position case with the narrow wedge, to show that a count of 1 ignores the
  // wedge.
  k.knob.SetWedge(1.0f / 7.0f);
  const auto single = k.knob.PointOnArc(0, 1, 39, false);
  EXPECT_EQ(single.x, 50);
  EXPECT_EQ(single.y, 11);
}

// The value runs from 0 at the start of the scale, left of the bottom gap, to 1 at its end. Worked
// case with w = 1/7: the point on the right has turn fraction 0, so (0 - (0.75 - w/2)) / -(1 - w)
// = 0.6786 / 0.8571 = 19/24. Points in the gap go to the nearer end, and the angle offset is taken
// off the fraction, so the left point (0.5) reads as the top.
TEST(KnobGeometry, ValueFromPoint) {
  struct Case {
    const char* where;
    int x, y;
    float angleOffset;
    float wedge;
    float expected;
    bool exact;
  };
  // The gap as a fraction of a full turn.
  const float w = 1.0f / 7.0f;
  const std::vector<Case> cases = {
      {"straight above", 50, 10, 0, w, 0.49999997f, true},
      {"straight below", 50, 90, 0, w, 0.0f, true},
      {"right", 90, 50, 0, w, 19.0f / 24.0f, false},
      {"left", 10, 50, 0, w, 5.0f / 24.0f, false},
      {"left half of the gap", 45, 90, 0, w, 0.0f, true},
      {"right half of the gap", 55, 90, 0, w, 1.0f, true},
      {"upper right diagonal", 90, 10, 0, w, static_cast<float>((0.125 - 0.67857143) / -0.85714286),
       false},
      {"left, scale turned a quarter", 10, 50, 0.25f, w, 0.49999997f, false},
      {"centre keeps the old value", 50, 50, 0, w, 0.3f, true},
      {"a scale without length", 90, 10, 0, 1.0f, 0.5f, true},
  };
  for (const Case& c : cases) {
    BuiltKnob k;
    k.knob.SetAngleOffset(c.angleOffset);
    k.knob.SetWedge(c.wedge);
    // The 0.3 passed in is what comes back when the point gives no direction, as at the centre.
    const float v = k.knob.ValueFromPoint(c.x, c.y, 0.3f);
    // Results that come from clamping or a special case are compared exactly; the others carry
    // float rounding.
    if (c.exact) {
      EXPECT_EQ(v, c.expected) << c.where;
    } else {
      EXPECT_NEAR(v, c.expected, 2e-7) << c.where;
    }
  }
}

// Snapping uses steps of 1 / (ticks - 1). With 11 ticks 0.6458 goes to 0.6, with 3 ticks to 0.5,
// and with 2 ticks to 1. Tick counts below 2 leave the raw value unchanged, even with quantising
// on.
TEST(KnobGeometry, QuantisingSnapsToTicksAndNeedsTwoOfThem) {
  struct Case {
    bool quantise;
    int ticks;
    float expected;
  };
  // The pointer at the upper right diagonal gives 0.6458...
  const float raw =
      static_cast<float>((0.125 - (0.75 - (1.0f / 7.0f) / 2.0)) / -(1.0 - 1.0f / 7.0f));
  const std::vector<Case> cases = {
      {false, 11, raw}, {true, 11, 0.6f}, {true, 3, 0.5f}, {true, 2, 1.0f},
      {true, 1, raw},   {true, 0, raw},   {true, -4, raw},
  };
  for (const Case& c : cases) {
    BuiltKnob k;
    k.knob.SetQuantise(c.quantise);
    k.knob.SetTicks(c.ticks);
    // The same point (90, 10) and old value 0 are used in every case; only quantise and the tick
    // count vary.
    EXPECT_NEAR(k.knob.ValueFromPoint(90, 10, 0), c.expected, 1e-6) << c.quantise << " " << c.ticks;
  }
}

// Assigning a dot image or nullptr sets the value back to 0. The dot control is disabled, so
// clicks pass through it, and it takes the image's size and pixels.
TEST(KnobDot, AssigningTheDotImageResetsTheValueAndSizesTheDot) {
  platform::TComponent owner(nullptr);
  platform::TImage* dot = test::SolidImage(&owner, 6, 4, 0x00FFFF);
  TRubberKnob knob(nullptr);
  knob.SetValue(0.7f);
  knob.SetDotImage(dot);
  EXPECT_EQ(knob.Value(), 0.0f);
  EXPECT_TRUE(knob.DotControl().Visible());
  EXPECT_FALSE(knob.DotControl().Enabled());
  EXPECT_TRUE(knob.DotControl().Transparent());
  EXPECT_EQ(knob.DotControl().Width(), 6);
  EXPECT_EQ(knob.DotControl().Height(), 4);
  // (5, 3) is the bottom-right pixel of the 6 x 4 image, so the whole picture was copied.
  EXPECT_EQ(knob.DotControl().Picture().Pixel(5, 3), 0x00FFFFu);
  knob.SetValue(0.4f);
  knob.SetDotImage(nullptr);
  EXPECT_EQ(knob.Value(), 0.0f);
  EXPECT_FALSE(knob.DotControl().Visible());
}

TEST(KnobDot, TheDotSitsOnTheArcWhateverTheTickCount) {
  platform::TComponent owner(nullptr);
  platform::TImage* dot = test::SolidImage(&owner, 6, 4, 0x00FFFF);
  // The dot's place depends only on the value, not on the tick count; its rectangle is in the
  // parent's coordinates, so the knob's (10, 20) offset is added.
  for (int ticks : {2, 9, 11}) {
    TRubberKnob knob(nullptr);
    knob.SetLabels(nullptr);
    knob.SetBounds(10, 20, 100, 100);
    knob.SetTicks(ticks);
    knob.SetDotImage(dot);
    // Paint comes before SetValue, so the dot is placed against a built picture.
    knob.Paint();
    knob.SetValue(0.5f);  // the top of the scale: (50, 28) with DotRadius 22
    // Both offsets use half the width.
    EXPECT_EQ(knob.DotControl().BoundsRect(),
              (platform::TRect{10 + 50 - 3, 20 + 28 - 3, 10 + 50 + 3, 20 + 28 - 3 + 4}))
        << ticks;
  }
  // This knob has no bounds set, so its dot rectangle is relative to (0, 0).
  TRubberKnob one(nullptr);
  one.SetLabels(nullptr);
  one.SetTicks(1);
  one.SetDotImage(dot);
  one.Paint();
  one.SetValue(0.9f);  // a single position: the dot stays at the middle
  EXPECT_EQ(one.DotControl().Left(), 50 - 3);
  EXPECT_EQ(one.DotControl().Top(), 28 - 3);
}

// Each build draws one random start index among the shimmer images. After that, the index moves on
// by one only when a dot move changes both x and y, and it never moves while the knob is disabled.
TEST(KnobShimmer, AdvancesOnlyWhenBothDotCoordinatesChange) {
  platform::TComponent owner(nullptr);
  TRubberKnob knob(nullptr);
  knob.SetLabels(nullptr);
  knob.SetDotImage(test::SolidImage(&owner, 6, 6, 0xFFFFFF));
  for (int k = 1; k <= 3; ++k) knob.SetShimmer(k, test::SolidImage(&owner, 28, 28, 0x0000FF));
  // Seeding the platform generator and a reference generator alike lets the test predict the
  // knob's draw.
  platform::SetRandomState(77);
  test::ReferenceRandom reference{77};
  const int first = static_cast<int>(reference.Next(3));
  knob.Paint();
  EXPECT_EQ(platform::RandomState(), reference.state);  // one draw per build
  EXPECT_EQ(knob.ShimmerCount(), 3);
  // The 28-pixel shimmer is centred on (50, 50), plus one.
  EXPECT_EQ(knob.ShimmerX(), 50 - 14 + 1);  // Diameter 39 is odd
  EXPECT_EQ(knob.ShimmerY(), 50 - 14 + 1);
  // The build placed the dot at value 0, away from (0, 0): one step.
  int expected = (first + 1) % 3;
  EXPECT_EQ(knob.ShimmerIndex(), expected);

  struct Step {
    float value;
    bool advances;
  };
  // Values 0.6458 and 0.9375 put the dot at 45 degrees above and below the
  // horizontal on the right (same x), 0.3542 on the left (same y as 0.6458).
  const std::vector<Step> steps = {
      {0.64583333f, true}, {0.9375f, false}, {0.64583333f, false}, {0.35416667f, false},
      {0.5f, true},        {0.5f, false},    {0.0f, true},
  };
  for (const Step& s : steps) {
    // 0.6458 from value 0 changes both coordinates and advances. 0.9375 keeps x, back to 0.6458
    // keeps x, 0.3542 keeps y, and a repeated 0.5 does not move the dot at all.
    knob.SetValue(s.value);
    if (s.advances) expected = (expected + 1) % 3;
    EXPECT_EQ(knob.ShimmerIndex(), expected) << s.value;
  }
  knob.SetEnabled(false);
  knob.SetValue(0.5f);
  EXPECT_EQ(knob.ShimmerIndex(), expected);  // a disabled knob shows no shimmer
}

// Only the release fires OnChange, and only when the drag changed the value; moves that change it
// fire OnChanging. SetValue fires OnChange without OnChanging, which gives the first "change" in
// the log.
TEST(KnobPointer, DragsFollowThePointerWithCaptureAndFireTheEvents) {
  platform::TSurface surface(nullptr, 300, 200);
  auto* knob = KnobWithDot(surface);
  std::vector<std::string> log;
  knob->OnChanging = [&](platform::TObject* s) {
    EXPECT_EQ(s, knob);
    log.push_back("changing " + std::to_string(knob->Value()));
  };
  knob->OnChange = [&](platform::TObject* s) {
    EXPECT_EQ(s, knob);
    log.push_back("change");
  };
  knob->SetValue(0.25f);
  // A press on the centre starts a drag, but the point gives no direction, so the value stays and
  // its release adds no event.
  surface.MouseDown(TMouseButton::Left, platform::ssLeft, 50, 50);  // on the centre: unchanged
  EXPECT_TRUE(knob->Dragging());
  surface.MouseUp(TMouseButton::Left, 0, 50, 50);
  EXPECT_FALSE(knob->Dragging());
  EXPECT_EQ(knob->Value(), 0.25f);

  surface.MouseDown(TMouseButton::Left, platform::ssLeft, 50, 10);  // jumps to the top
  surface.MouseMove(platform::ssLeft, 50, 5);                       // same value: no event
  // Capture keeps the drag going off the knob: (250, 50) reads as the right side, 19/24.
  surface.MouseMove(platform::ssLeft, 250, 50);                     // outside, still captured
  surface.MouseUp(TMouseButton::Left, 0, 250, 50);
  surface.MouseMove(0, 10, 50);  // released: no drag
  EXPECT_NEAR(knob->Value(), 19.0 / 24.0, 1e-6);
  EXPECT_EQ(log, (std::vector<std::string>{"change", "changing 0.500000", "changing 0.791667",
                                           "change"}));

  // A press on the dot reaches the knob beneath it.
  const platform::TRect dot = knob->DotControl().BoundsRect();
  // The disabled dot control lets the surface's hit test fall through to the knob.
  EXPECT_EQ(surface.ControlAt(dot.left + 1, dot.top + 1), knob);

  knob->SetEnabled(false);
  log.clear();
  // A disabled knob ignores the press: no events, and the value stays.
  surface.MouseDown(TMouseButton::Left, platform::ssLeft, 10, 50);
  surface.MouseUp(TMouseButton::Left, 0, 10, 50);
  EXPECT_TRUE(log.empty());
  EXPECT_NEAR(knob->Value(), 19.0 / 24.0, 1e-6);
}

// Labels default to "0" to "10". Paint makes the picture valid. Label edits, tick changes and font
// changes make it stale, while value-range and layout setters do not. Between BeginLoading and
// EndLoading, changes leave it valid.
TEST(KnobPicture, ValidityFollowsPropertiesLabelsAndLoading) {
  TRubberKnob knob(nullptr);
  ASSERT_NE(knob.Labels(), nullptr);
  EXPECT_EQ(knob.Labels()->Items(),
            (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
  knob.Paint();
  EXPECT_TRUE(knob.PictureValid());
  knob.Labels()->Add("11");  // an edit in place
  EXPECT_FALSE(knob.PictureValid());
  knob.Paint();
  knob.SetQuantise(true);  // store only
  knob.SetBotLabNudge(0.5f);
  knob.SetMin(0.2f);
  knob.SetBounds(5, 5, 80, 80);  // size and position alone do not rebuild
  EXPECT_TRUE(knob.PictureValid());
  knob.SetDisabledImage(nullptr);  // only while disabled
  EXPECT_TRUE(knob.PictureValid());
  knob.BeginLoading();
  knob.SetTicks(5);
  EXPECT_TRUE(knob.PictureValid());
  knob.EndLoading();
  knob.SetTicks(7);
  EXPECT_FALSE(knob.PictureValid());
  knob.Paint();
  platform::TFont font;
  font.name = "Arial";
  knob.SetFont(font);
  EXPECT_FALSE(knob.PictureValid());
  knob.SetLabels(nullptr);
  EXPECT_EQ(knob.Labels(), nullptr);
  platform::TStringList two{"a", "b"};
  // SetLabels keeps its own copy, and nullptr clears the labels.
  knob.SetLabels(&two);
  two.Add("c");  // the knob copied the list: its own stays at two
  EXPECT_EQ(knob.Labels()->Count(), 2);
}

// Disabling, hiding or taking the knob off the surface mid-drag clears the capture, ends the drag
// and fires OnChange once, as a release would. Deleting the knob clears the capture with no event.
// Afterwards, a move and release neither turn the knob nor fire events.
TEST(KnobPointer, LosingTheCaptureMidDragEndsTheDragAsAReleaseWould) {
  struct Case {
    std::string how;
    // Takes the pointer by reference, so the destroy case can null it for the checks that follow.
    std::function<void(TRubberKnob*&)> drop;
    int changes;  // OnChange after the drop
  };
  const std::vector<Case> cases = {
      {"disabled", [](TRubberKnob*& k) { k->SetEnabled(false); }, 1},
      {"hidden", [](TRubberKnob*& k) { k->SetVisible(false); }, 1},
      {"taken off the surface", [](TRubberKnob*& k) { k->SetParent(nullptr); }, 1},
      {"destroyed",
       [](TRubberKnob*& k) {
         delete k;
         k = nullptr;
       },
       0},
  };
  for (const Case& c : cases) {
    platform::TSurface surface(nullptr, 300, 200);
    auto* knob = KnobWithDot(surface);
    int changes = 0;
    int changing = 0;
    knob->OnChange = [&](platform::TObject*) { ++changes; };
    knob->OnChanging = [&](platform::TObject*) { ++changing; };
    surface.MouseDown(TMouseButton::Left, platform::ssLeft, 50, 10);  // the top
    EXPECT_TRUE(knob->Dragging());
    EXPECT_EQ(changing, 1);
    const float pressed = knob->Value();
    c.drop(knob);
    EXPECT_EQ(surface.CaptureControl(), nullptr) << c.how;
    EXPECT_EQ(changes, c.changes) << c.how;
    if (knob) {
      EXPECT_FALSE(knob->Dragging()) << c.how;
      knob->SetEnabled(true);  // even back in service it does not turn
      knob->SetVisible(true);
    }
    // Had the drag survived, this move would set the value to 19/24.
    surface.MouseMove(platform::ssLeft, 90, 50);
    surface.MouseUp(TMouseButton::Left, 0, 250, 150);  // away from the knob: nobody gets it
    if (knob) {
      EXPECT_EQ(knob->Value(), pressed) << c.how;
    }
    EXPECT_EQ(changing, 1) << c.how;
    EXPECT_EQ(changes, c.changes) << c.how;
    // Only the knob taken off the surface is deleted here; the others stay with the surface.
    if (knob && !knob->Parent()) delete knob;
  }
}
