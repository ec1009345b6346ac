/*
 * Tests a toggle button with a light, drawn from four faces (up or down, light off or on) plus two
 * optional disabled faces. ButtonOnSurface gives each face its own single colour and reads the
 * surface pixel at (5, 5) to tell which face is painted. It logs OnLEDChange and OnChange with the
 * state and the face shown when each event fired. The tests check click order with and without
 * quick change, setting the state directly, disabled faces, and clicks completed when the capture
 * is lost.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/led_button.h"
#include "controls/test_support.h"
#include "platform/ui/widgets/surface.h"

using namespace corvane;
using controls::TRubberLEDButton;
using S = controls::TRubberLEDButtonState;
using platform::TColor;
using platform::TMouseButton;

namespace {

// Each face is one colour, so the surface shows which one was painted.
constexpr TColor kUpOff = 0x000001, kDownOff = 0x000002, kUpOn = 0x000003, kDownOn = 0x000004,
                 kDisabledOff = 0x000005, kDisabledOn = 0x000006, kGround = 0x00FF00;

struct ButtonOnSurface {
  platform::TSurface surface{nullptr, 40, 40};
  // The surface owns the button, and the test never deletes it.
  TRubberLEDButton* button = new TRubberLEDButton(&surface);
  std::vector<std::string> log;

  // Without disabled faces, a disabled button keeps showing its normal up faces.
  explicit ButtonOnSurface(bool withDisabledFaces = true) {
    surface.SetColor(kGround);
    button->SetParent(&surface);
    button->SetBounds(0, 0, 24, 34);
    button->SetUpOff(test::SolidImage(&surface, 24, 34, kUpOff));
    button->SetDownOff(test::SolidImage(&surface, 24, 34, kDownOff));
    button->SetUpOn(test::SolidImage(&surface, 24, 34, kUpOn));
    button->SetDownOn(test::SolidImage(&surface, 24, 34, kDownOn));
    if (withDisabledFaces) {
      button->SetDisabledOff(test::SolidImage(&surface, 24, 34, kDisabledOff));
      button->SetDisabledOn(test::SolidImage(&surface, 24, 34, kDisabledOn));
    }
    // Paints once, so Shown reads a real face before any event.
    surface.Update();
    // Logging the face that is already on the surface shows whether the repaint came before or
    // after each event.
    button->OnLEDChange = [this](platform::TObject* s) {
      EXPECT_EQ(s, button);
      log.push_back("led " + Name(button->ButtonState()) + (button->LEDOn() ? " on" : " off") +
                    " " + Shown());
    };
    button->OnChange = [this](platform::TObject* s) {
      EXPECT_EQ(s, button);
      log.push_back("change " + Name(button->ButtonState()) + " " + Shown());
    };
  }
  // Relies on the enumerators being 0 to 3 in this order.
  static std::string Name(S s) {
    const char* names[] = {"UpOff", "DownOff", "UpOn", "DownOn"};
    return names[static_cast<int>(s)];
  }
  // The face on the surface now, without waiting for a repaint.
  std::string Shown() {
    // (5, 5) lies inside the 24 x 34 button at the surface's corner; ground colour or any other
    // colour reads as "[none]".
    switch (surface.Bitmap().Pixel(5, 5)) {
      case kUpOff: return "[UpOff]";
      case kDownOff: return "[DownOff]";
      case kUpOn: return "[UpOn]";
      case kDownOn: return "[DownOn]";
      case kDisabledOff: return "[DisabledOff]";
      case kDisabledOn: return "[DisabledOn]";
      default: return "[none]";
    }
  }
};

}  // namespace

// With quick change, the light toggles at the press, before the down face appears, and the down
// face already shows the new light. Without it, the down face keeps the old light, and the light
// toggles at the release with the state still down. In both modes OnChange fires at the release
// with the new up state.
TEST(LEDButton, ClicksWithAndWithoutQuickChange) {
  struct Case {
    bool quickChange;
    S start;
    TMouseButton button;
    std::vector<std::string>
        expected;  // events, with the face shown after the press and the release
  };
  const std::vector<Case> cases = {
      {true,
       S::rlbUpOff,
       TMouseButton::Left,
       {"led UpOff on [UpOff]", "pressed [DownOn]", "change UpOn [UpOn]", "released [UpOn]"}},
      {false,
       S::rlbUpOff,
       TMouseButton::Left,
       {"pressed [DownOff]", "led DownOff on [DownOff]", "change UpOn [UpOn]", "released [UpOn]"}},
      {true,
       S::rlbUpOn,
       TMouseButton::Left,
       {"led UpOn off [UpOn]", "pressed [DownOff]", "change UpOff [UpOff]", "released [UpOff]"}},
      {false,
       S::rlbUpOn,
       TMouseButton::Left,
       {"pressed [DownOn]", "led DownOn off [DownOn]", "change UpOff [UpOff]", "released [UpOff]"}},
      // The right button toggles like the left one.
      {true,
       S::rlbUpOff,
       TMouseButton::Right,
       {"led UpOff on [UpOff]", "pressed [DownOn]", "change UpOn [UpOn]", "released [UpOn]"}},
  };
  for (const Case& c : cases) {
    ButtonOnSurface b;
    b.button->SetQuickChange(c.quickChange);
    b.button->SetButtonState(c.start);
    b.surface.MouseDown(c.button, 0, 5, 5);
    b.log.push_back("pressed " + b.Shown());
    b.surface.MouseUp(c.button, 0, 5, 5);
    b.log.push_back("released " + b.Shown());
    EXPECT_EQ(b.log, c.expected) << c.quickChange << " " << ButtonOnSurface::Name(c.start);
  }
}

// The press captures the pointer, so a release outside still completes the toggle from UpOff to
// UpOn.
TEST(LEDButton, TheReleaseComesBackAfterTheLeftButtonLeftTheButton) {
  ButtonOnSurface b;
  b.surface.MouseDown(TMouseButton::Left, platform::ssLeft, 5, 5);
  b.surface.MouseUp(TMouseButton::Left, 0, 39, 39);
  EXPECT_EQ(b.button->ButtonState(), S::rlbUpOn);
}

// Quick change is on by default. SetButtonState sets the light and repaints at once without
// events, and the next click toggles from the assigned state.
TEST(LEDButton, AssigningTheStateLightsAndPaintsWithoutEvents) {
  ButtonOnSurface b;
  EXPECT_TRUE(b.button->QuickChange());
  EXPECT_EQ(b.button->Width(), 24);
  b.button->SetButtonState(S::rlbUpOn);
  EXPECT_TRUE(b.button->LEDOn());
  EXPECT_EQ(b.Shown(), "[UpOn]");  // at once, not at the next repaint
  EXPECT_TRUE(b.log.empty());
  b.surface.MouseDown(TMouseButton::Left, platform::ssLeft, 5, 5);
  b.surface.MouseUp(TMouseButton::Left, 0, 5, 5);
  EXPECT_FALSE(b.button->LEDOn());
}

// Disabled faces replace only the up faces; down states keep their down face. A disabled button
// ignores presses, so its state stays.
TEST(LEDButton, DisabledFaces) {
  struct Case {
    S state;
    bool withDisabledFaces;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {S::rlbUpOff, true, "[DisabledOff]"}, {S::rlbUpOff, false, "[UpOff]"},
      {S::rlbUpOn, true, "[DisabledOn]"},   {S::rlbUpOn, false, "[UpOn]"},
      {S::rlbDownOff, true, "[DownOff]"},   {S::rlbDownOn, true, "[DownOn]"},
  };
  for (const Case& c : cases) {
    ButtonOnSurface b(c.withDisabledFaces);
    b.button->SetButtonState(c.state);
    b.button->SetEnabled(false);  // repaints at once
    EXPECT_EQ(b.Shown(), c.shown) << ButtonOnSurface::Name(c.state) << " " << c.withDisabledFaces;
    b.surface.MouseDown(TMouseButton::Left, platform::ssLeft, 5,
                        5);  // a disabled button takes no input
    EXPECT_EQ(b.button->ButtonState(), c.state);
  }
}

// Assigning a disabled face neither repaints nor asks the surface for an update; the new face
// appears only at the next Paint.
TEST(LEDButton, NewDisabledFacesShowAtTheNextPaint) {
  ButtonOnSurface b(false);
  b.button->SetEnabled(false);
  EXPECT_EQ(b.Shown(), "[UpOff]");
  b.surface.Update();
  b.button->SetDisabledOff(test::SolidImage(&b.surface, 24, 34, kDisabledOff));
  EXPECT_FALSE(b.surface.NeedsUpdate());
  EXPECT_EQ(b.Shown(), "[UpOff]");
  b.button->Paint();
  EXPECT_EQ(b.Shown(), "[DisabledOff]");
}

// A state without an image draws nothing, so the ground colour stays.
TEST(LEDButton, AnUnassignedFaceLeavesTheSurface) {
  platform::TSurface surface(nullptr, 30, 30);
  surface.SetColor(kGround);
  auto* button = new TRubberLEDButton(&surface);
  button->SetParent(&surface);
  surface.Update();
  button->SetButtonState(S::rlbDownOn);
  EXPECT_EQ(surface.Bitmap().Pixel(5, 5), kGround);
}

// Losing the capture while pressed completes the click: the light toggles if quick change had not
// already done so, OnChange fires with UpOn, and the later release fires nothing. OnChange fires
// while the up face is still shown, before any disabled face is drawn.
TEST(LEDButton, LosingTheCaptureWhilePressedCompletesTheClick) {
  struct Case {
    std::string how;
    bool quickChange;
    std::function<void(ButtonOnSurface&)> drop;
    S after;
    std::vector<std::string> expected;  // with the face shown when each event fired
  };
  const auto disable = [](ButtonOnSurface& b) { b.button->SetEnabled(false); };
  const auto hide = [](ButtonOnSurface& b) { b.button->SetVisible(false); };
  // The surface drops the capture itself, with the button still enabled and visible.
  const auto release = [](ButtonOnSurface& b) { b.surface.ReleaseCapture(); };
  const std::vector<Case> cases = {
      {"disabled", true, disable, S::rlbUpOn, {"led UpOff on [UpOff]", "change UpOn [UpOn]"}},
      {"disabled", false, disable, S::rlbUpOn, {"led DownOff on [DownOff]", "change UpOn [UpOn]"}},
      {"hidden", true, hide, S::rlbUpOn, {"led UpOff on [UpOff]", "change UpOn [UpOn]"}},
      {"released by the surface",
       false,
       release,
       S::rlbUpOn,
       {"led DownOff on [DownOff]", "change UpOn [UpOn]"}},
  };
  for (const Case& c : cases) {
    ButtonOnSurface b;
    b.button->SetQuickChange(c.quickChange);
    b.surface.MouseDown(TMouseButton::Left, platform::ssLeft, 5, 5);
    c.drop(b);
    EXPECT_EQ(b.button->ButtonState(), c.after) << c.how << " " << c.quickChange;
    EXPECT_EQ(b.log, c.expected) << c.how << " " << c.quickChange;
    b.surface.MouseUp(TMouseButton::Left, 0, 39, 39);  // away from the button: nobody gets it
    EXPECT_EQ(b.log.size(), c.expected.size()) << c.how << " " << c.quickChange;
  }

  // Disabled while pressed: up, and the disabled face at once.
  ButtonOnSurface b;
  b.surface.MouseDown(TMouseButton::Left, platform::ssLeft, 5, 5);
  b.button->SetEnabled(false);
  EXPECT_EQ(b.Shown(), "[DisabledOn]");

  // Not pressed: losing the capture changes nothing.
  ButtonOnSurface idle;
  idle.surface.MouseDown(TMouseButton::Left, platform::ssLeft, 5, 5);
  idle.button->SetButtonState(S::rlbUpOff);
  idle.button->SetEnabled(false);
  EXPECT_EQ(idle.button->ButtonState(), S::rlbUpOff);
  EXPECT_EQ(idle.log, (std::vector<std::string>{"led UpOff on [UpOff]"}));
}
