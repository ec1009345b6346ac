// Every pixel the skinned controls change on their surface must show up in
// the surface's damage, whether it changed in a repaint or in drawing the
// controls do at once (the LED button's new state, the knob's shimmer).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "controls/led_button.h"
#include "controls/rubber_knob.h"
#include "controls/test_support.h"
#include "platform/random.h"
#include "platform/ui/widgets/surface.h"

using namespace corvane;
using controls::TRubberKnob;
using controls::TRubberLEDButton;
using S = controls::TRubberLEDButtonState;
using platform::TColor;
using platform::TMouseButton;
using platform::TRect;

namespace {

// A knob with a body, a dot and three shimmer images of their own colours,
// and an LED button with all six faces, on one surface.
struct Panel {
  // Members initialise in declaration order, so the surface exists before the knob and the button
  // are created with it as their owner.
  platform::TSurface surface{nullptr, 200, 130};
  TRubberKnob* knob = new TRubberKnob(&surface);
  TRubberLEDButton* button = new TRubberLEDButton(&surface);

  Panel() {
    // Seeds the shared generator so that whatever the controls draw from it comes out the same on
    // every run.
    platform::SetRandomState(2024);
    surface.SetColor(0x204060);
    knob->SetParent(&surface);
    // The knob spans surface pixels 10 to 110 in both directions; AroundKnob measures from its
    // centre inside this box.
    knob->SetBounds(10, 10, 100, 100);
    knob->SetMainImage(test::SolidImage(&surface, 39, 39, 0x505050));
    knob->SetDisabledImage(test::SolidImage(&surface, 39, 39, 0x909090));
    // The dot image is transparent in its bottom-left pixel's colour.
    platform::TImage* dot = test::SolidImage(&surface, 6, 6, 0xFFFFFF);
    // Only the 4 x 4 cyan centre differs from the white bottom-left key, so only those pixels of
    // the dot should reach the picture.
    for (int y = 1; y < 5; ++y) {
      for (int x = 1; x < 5; ++x) dot->Picture().SetPixel(x, y, 0x00FFFF);
    }
    knob->SetDotImage(dot);
    knob->SetShimmer1(test::SolidImage(&surface, 28, 28, 0x0000C0));
    knob->SetShimmer2(test::SolidImage(&surface, 28, 28, 0x00C000));
    knob->SetShimmer3(test::SolidImage(&surface, 28, 28, 0xC00000));
    button->SetParent(&surface);
    button->SetBounds(150, 30, 24, 34);
    // Six distinct colours make every state change alter pixels, so a step that switches the face
    // must show damage.
    const TColor faces[] = {0x000001, 0x000002, 0x000003, 0x000004, 0x000005, 0x000006};
    button->SetUpOff(test::SolidImage(&surface, 24, 34, faces[0]));
    button->SetDownOff(test::SolidImage(&surface, 24, 34, faces[1]));
    button->SetUpOn(test::SolidImage(&surface, 24, 34, faces[2]));
    button->SetDownOn(test::SolidImage(&surface, 24, 34, faces[3]));
    button->SetDisabledOff(test::SolidImage(&surface, 24, 34, faces[4]));
    button->SetDisabledOn(test::SolidImage(&surface, 24, 34, faces[5]));
    // Paints everything once, then discards that damage so the first step is judged only by what
    // it changes itself.
    surface.Update();
    surface.TakeDamage();
  }
};

struct SurfacePoint {
  int x, y;
};

// The point at the given angle (degrees, counter-clockwise from the right)
// and radius around the knob's centre.
SurfacePoint AroundKnob(const Panel& p, double degrees, double radius) {
  // Screen y grows downwards, hence the minus on the sine. For 90 degrees and radius 30 the cosine
  // term truncates to 0 and the point lies 30 pixels straight above the centre.
  const double a = degrees * std::numbers::pi / 180.0;
  return {p.knob->Left() + p.knob->CentreX() + static_cast<int>(radius * std::cos(a)),
          p.knob->Top() + p.knob->CentreY() - static_cast<int>(radius * std::sin(a))};
}

}  // namespace

TEST(Damage, EveryChangedPixelIsReportedStepByStep) {
  Panel p;
  struct Step {
    std::string name;
    std::function<void()> action;
    bool changesPicture;  // so that a step that silently does nothing is noticed
  };
  auto down = [&p](SurfacePoint at) {
    p.surface.MouseDown(TMouseButton::Left, platform::ssLeft, at.x, at.y);
  };
  auto move = [&p](SurfacePoint at) { p.surface.MouseMove(platform::ssLeft, at.x, at.y); };
  auto up = [&p](SurfacePoint at) { p.surface.MouseUp(TMouseButton::Left, 0, at.x, at.y); };
  // Inside the button's box, which runs from 150 to 174 across and 30 to 64 down.
  const SurfacePoint onButton{155, 40};
  const std::vector<Step> steps = {
      {"press the knob at the top", [&] { down(AroundKnob(p, 90, 30)); }, true},
      {"drag to the upper left", [&] { move(AroundKnob(p, 135, 30)); }, true},
      {"drag to the left", [&] { move(AroundKnob(p, 180, 30)); }, true},
      {"drag outside the knob",
       [&] {
         // Outside the knob's box; the step still expects a change, so the knob must go on
         // following a drag it started.
         move({190, 5});
       },
       true},
      {"drag to the lower right", [&] { move(AroundKnob(p, -40, 30)); }, true},
      {"release the knob", [&] { up(AroundKnob(p, -40, 30)); }, false},
      {"press the button", [&] { down(onButton); }, true},
      {"drag off the button",
       [&] {
         // Off both controls; the step expects the picture to stay as it was.
         move({5, 120});
       },
       false},
      {"release the button elsewhere",
       [&] {
         up({5, 120});
       },
       true},
      {"assign the button's state", [&] { p.button->SetButtonState(S::rlbUpOff); }, true},
      {"assign the knob's value", [&] { p.knob->SetValue(0.3f); }, true},
      {"disable the knob", [&] { p.knob->SetEnabled(false); }, true},
      {"enable the knob", [&] { p.knob->SetEnabled(true); }, true},
      {"disable the button", [&] { p.button->SetEnabled(false); }, true},
      {"enable the button", [&] { p.button->SetEnabled(true); }, true},
      {"hide the button", [&] { p.button->SetVisible(false); }, true},
      {"assign the hidden button's state", [&] { p.button->SetButtonState(S::rlbUpOn); }, false},
      {"show the button", [&] { p.button->SetVisible(true); }, true},
      {"hide the knob", [&] { p.knob->SetVisible(false); }, true},
      {"show the knob", [&] { p.knob->SetVisible(true); }, true},
      {"press the knob and disable it mid-drag",
       [&] {
         // The next step expects no change, so disabling here must end the drag.
         down(AroundKnob(p, 60, 30));
         move(AroundKnob(p, 20, 30));
         p.knob->SetEnabled(false);
       },
       true},
      {"move on after the knob let go", [&] { move(AroundKnob(p, 150, 30)); }, false},
      {"enable the knob again", [&] { p.knob->SetEnabled(true); }, true},
      {"press the button and hide it",
       [&] {
         // Hiding a pressed button; the release that follows must change nothing.
         down(onButton);
         p.button->SetVisible(false);
       },
       true},
      {"release where the button was", [&] { up(onButton); }, false},
      {"show the button again", [&] { p.button->SetVisible(true); }, true},
  };

  // A copy, not a reference, so it keeps the old pixels while the step redraws the bitmap.
  std::vector<TColor> before = p.surface.Bitmap().Pixels();
  for (const Step& step : steps) {
    step.action();
    p.surface.Update();  // where a window backend repaints before presenting
    const std::vector<TRect> damage = p.surface.TakeDamage();
    const std::vector<TColor>& after = p.surface.Bitmap().Pixels();
    int changed = 0;
    int missed = 0;
    TRect firstMissed;
    for (int y = 0; y < p.surface.Height(); ++y) {
      for (int x = 0; x < p.surface.Width(); ++x) {
        // Row-major index into the pixel vector, matching Pixels() laid out row by row.
        const std::size_t i = static_cast<std::size_t>(y * p.surface.Width() + x);
        if (after[i] == before[i]) continue;
        ++changed;
        bool covered = false;
        // A pixel counts as reported if any damage rectangle holds it; overlapping rectangles are
        // fine.
        for (const TRect& r : damage) covered = covered || r.Contains(x, y);
        // The post-increment records only the first unreported pixel, for the message.
        if (!covered && missed++ == 0) firstMissed = {x, y, x + 1, y + 1};
      }
    }
    EXPECT_EQ(missed, 0) << step.name << ": " << missed << " of " << changed
                         << " changed pixels not reported, the first at " << firstMissed.left << ","
                         << firstMissed.top;
    // Fails both ways: damage for a step meant to change nothing, or no change where one is
    // expected.
    EXPECT_EQ(changed > 0, step.changesPicture)
        << step.name << ": " << changed << " pixels changed";
    // Copies the new pixels, so each step is compared with the picture the previous step left.
    before = after;
  }
}
