// The editor window alone: its layout after creation, the presentation
// rules, the read-out, the fonts by screen resolution, what a user gesture
// reports, and the golden pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "editor/edit_form_layout.h"
#include "editor/editor_fixture.h"
#include "editor/editor_pictures.h"
#include "params/parameters.h"
#include "platform/random.h"
#include "platform/ui/raster/font.h"
#include "platform/ui/widgets/image.h"
#include "platform/ui/widgets/label.h"

using namespace corvane;
using namespace corvane::test;
using editor::EditorLayout;
using editor::Kind;
using editor::TLayoutRow;
using platform::TLabel;

TEST(EditForm, EveryComponentStandsInListOrderWhereTheLayoutPutsIt) {
  TCorvaneEditForm form;
  EXPECT_EQ(form.ClientWidth(), 783);
  EXPECT_EQ(form.ClientHeight(), 289);
  // Stacking order: the form's children in layout order (a knob's own dot
  // follows it), each at its place.
  std::vector<TGraphicControl*> expected;
  for (const auto& [name, control] : form.Components().components) expected.push_back(control);
  std::vector<TGraphicControl*> actual;
  for (TGraphicControl* child : form.Children()) {
    if (std::find(expected.begin(), expected.end(), child) != expected.end())
      actual.push_back(child);
  }
  EXPECT_EQ(actual, expected);

  int knobs = 0, buttons = 0;
  for (const TLayoutRow& row : EditorLayout()) {
    const TGraphicControl* c = form.FindComponent(row.name);
    ASSERT_NE(c, nullptr) << row.name;
    if (row.kind == Kind::Knob || row.kind == Kind::LedButton || row.kind == Kind::Image) {
      EXPECT_EQ(c->BoundsRect(),
                (platform::TRect{row.left, row.top, row.left + row.width, row.top + row.height}))
          << row.name;
    }
    knobs += row.kind == Kind::Knob;
    buttons += row.kind == Kind::LedButton;
  }
  EXPECT_EQ(knobs, 13);
  EXPECT_EQ(buttons, 4);
  // The shadow of a caption sits a pixel right and down; Gain's only down.
  for (const auto& [main, shadow, dx] : {std::tuple{"labBassCutoff", "labBassCutoffShadow", 1},
                                         std::tuple{"labNodeTop2", "labNodeTop2Shad", 1},
                                         std::tuple{"labGain", "labGainShadow", 0}}) {
    const auto* m = dynamic_cast<const TLabel*>(form.FindComponent(main));
    const auto* s = dynamic_cast<const TLabel*>(form.FindComponent(shadow));
    ASSERT_TRUE(m && s) << main;
    EXPECT_EQ(s->Top(), m->Top() + 1) << main;
    EXPECT_EQ(s->Left(), m->Left() + dx) << main;
    EXPECT_EQ(s->Caption(), m->Caption());
    EXPECT_EQ(s->Font().color, editor::kShadowGrey);
    EXPECT_EQ(m->Font().color, platform::kWhite);
  }
}

// The editor binds its controls in the layout rows; the parameter table
// says what each parameter is. Every row of the table has its controls, of
// its kind: a knob for a continuous value, an LED button for a toggle, one
// button per scale point for an enumeration; no control is bound to an
// index outside the table.
TEST(EditForm, EveryParameterHasTheControlsOfItsKind) {
  std::map<std::int32_t, std::vector<const TLayoutRow*>> bound;
  for (const TLayoutRow& row : EditorLayout()) {
    if (row.kind != Kind::Knob && row.kind != Kind::LedButton) {
      EXPECT_EQ(row.parameter, -1) << row.name;
      continue;
    }
    EXPECT_EQ(row.role, editor::Role::Live) << row.name;
    ASSERT_GE(row.parameter, 0) << row.name;
    ASSERT_LT(row.parameter, kParameterCount) << row.name;
    bound[row.parameter].push_back(&row);
  }
  for (const TParameterInfo& p : kParameters) {
    SCOPED_TRACE(p.name);
    const std::vector<const TLayoutRow*>& controls = bound[p.index];
    const Kind kind = p.kind == ParamKind::Switch ? Kind::LedButton : Kind::Knob;
    const std::size_t count = p.port.kind == PortKind::Enumeration ? p.port.scalePoints.size() : 1u;
    EXPECT_EQ(controls.size(), count);
    for (const TLayoutRow* row : controls) EXPECT_EQ(row->kind, kind) << row->name;
  }
}

TEST(EditForm, OnlyTheFifteenLiveLabelsShowAndNoKnobDrawsLegends) {
  TCorvaneEditForm form;
  std::set<std::string> visibleLabels;
  for (const auto& [name, control] : form.Components().components) {
    if (dynamic_cast<TLabel*>(control) && control->Visible()) visibleLabels.insert(name);
    if (auto* knob = dynamic_cast<controls::TRubberKnob*>(control)) {
      ASSERT_NE(knob->Labels(), nullptr);
      EXPECT_EQ(knob->Labels()->Count(), 0) << name;
    }
  }
  const std::set<std::string> live = {"labVersion",      "labVersionShadow", "labLCDRange",
                                      "labNodeTop1",     "labNodeTop1Shad",  "labNodeBot1",
                                      "labNodeBot1Shad", "labNodeTop2",      "labNodeTop2Shad",
                                      "labNodeBot2",     "labNodeBot2Shad",  "labNodeTop3",
                                      "labNodeTop3Shad", "labNodeBot3",      "labNodeBot3Shad"};
  EXPECT_EQ(visibleLabels, live);
  for (const char* hidden :
       {"BrushedMetal", "panLogo", "panFFT", "LogoImage", "Bevel1", "Bevel2", "ImageScrew3", "pi",
        "Pi_256", "InnerDot", "iUpOn", "IShimmer1", "iKnobDark"}) {
    EXPECT_FALSE(form.FindComponent(hidden)->Visible()) << hidden;
  }
  for (const char* shown :
       {"IFacePlate", "iModeButtonHole", "iRange", "rbModeIsolate", "rkShortNode"}) {
    EXPECT_TRUE(form.FindComponent(shown)->Visible()) << shown;
  }
  EXPECT_EQ(dynamic_cast<TLabel*>(form.FindComponent("labVersion"))->Caption(), "V2.0");
  EXPECT_EQ(form.Left(), 0);
  EXPECT_EQ(form.Top(), 0);
}

TEST(EditForm, TheDefaultsShowAtCreation) {
  TCorvaneEditForm form;
  for (const TParameterInfo& p : kParameters) {
    EXPECT_EQ(form.Mirror().values[static_cast<std::size_t>(p.index)], p.defaultValue) << p.name;
    if (auto* knob = form.KnobFor(p.index)) {
      EXPECT_EQ(knob->Value(), p.defaultValue) << p.name;
      // The FFT group starts enabled, the lifter group disabled.
      EXPECT_EQ(knob->Enabled(), p.index < kParamEnableLifter) << p.name;
    }
  }
  using S = controls::TRubberLEDButtonState;
  EXPECT_EQ(form.ModeRemoveButton()->ButtonState(), S::rlbUpOn);
  EXPECT_EQ(form.ModeIsolateButton()->ButtonState(), S::rlbUpOff);
  EXPECT_EQ(form.EnableCentreButton()->ButtonState(), S::rlbUpOn);
  EXPECT_EQ(form.EnableLifterButton()->ButtonState(), S::rlbUpOff);
  // The read-out replaced the placeholder of the layout.
  EXPECT_EQ(form.Readout()->Caption(), "F#3 to Eb5 (185 to 622 Hz)");
}

TEST(EditForm, TheReadOutNamesTheTrackedRange) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    float low, range;
    const char* text;
  };
  const Case cases[] = {
      {0.5f, 0.25f, "F#3 to Eb5 (185 to 622 Hz)"},
      {0.0f, 0.0f, "C2 to C3 (65 to 131 Hz)"},
      {1.0f, 1.0f, "C5 to C9 (523 to 8371 Hz)"},
      {0.0f, 1.0f, "C2 to C6 (65 to 1046 Hz)"},
      // Values no knob produces still give a short, finite text.
      {kNaN, 0.25f, "? to ? (? to ? Hz)"},
      {0.5f, kInf, "F#3 to ? (185 to ? Hz)"},
      {1e30f, 0.0f, "? to ? (? to ? Hz)"},
      {-1e30f, 0.0f, "0 to 0 (0 to 0 Hz)"},
      {20.0f, 0.0f, "? to ? (? to ? Hz)"},  // 65.4 * 2^60 Hz: beyond a 64-bit integer
  };
  for (const Case& c : cases) {
    EXPECT_EQ(editor::RangeReadoutText(c.low, c.range), c.text) << c.low << ", " << c.range;
  }
}

TEST(EditForm, PushedValuesMoveTheirControlsAndTheSwitchesTurnAboveOneHalf) {
  TCorvaneEditForm form;
  using S = controls::TRubberLEDButtonState;
  struct Case {
    float stored;
    bool on;
  };
  for (const Case& c :
       {Case{0.5f, false}, Case{0.51f, true}, Case{1.0f, true}, Case{0.0f, false}}) {
    form.PushParameter(kParamMode, c.stored);
    EXPECT_EQ(form.ModeIsolateButton()->ButtonState(), c.on ? S::rlbUpOn : S::rlbUpOff) << c.stored;
    EXPECT_EQ(form.ModeRemoveButton()->ButtonState(), c.on ? S::rlbUpOff : S::rlbUpOn) << c.stored;
    EXPECT_EQ(dynamic_cast<TLabel*>(form.FindComponent("labNodeBot3Shad"))->Caption(),
              c.on ? "+20db" : "Invert");
    EXPECT_EQ(dynamic_cast<TLabel*>(form.FindComponent("labNodeTop1"))->Caption(),
              c.on ? "+10db" : "Suppress");
    form.PushParameter(kParamEnableCentre, c.stored);
    EXPECT_EQ(form.KnobFor(kParamPhaseWindow)->Enabled(), c.on) << c.stored;
    form.PushParameter(kParamEnableLifter, c.stored);
    EXPECT_EQ(form.KnobFor(kParamShortNode)->Enabled(), c.on) << c.stored;
    EXPECT_EQ(form.Mirror().values[kParamEnableLifter], c.on ? 1.0f : 0.0f);
  }
  // Knob values pass unchanged, also outside 0..1; only the two tracking
  // values change the read-out; indices beyond the sixteen show nothing.
  const std::string readout = form.Readout()->Caption();
  form.PushParameter(kParamGain, 1.7f);
  EXPECT_EQ(form.KnobFor(kParamGain)->Value(), 1.7f);
  EXPECT_EQ(form.Readout()->Caption(), readout);
  form.PushParameter(kParamTrackRange, 1.0f);
  EXPECT_EQ(form.Readout()->Caption(), "F#3 to F#7 (185 to 2960 Hz)");
  const editor::TParameterMirror before = form.Mirror();
  form.PushParameter(20, 0.3f);
  form.PushParameter(-1, 0.3f);
  EXPECT_EQ(form.Mirror().values, before.values);
}

TEST(EditForm, AUserChangeReportsAllSixteenValuesOnlyOnRelease) {
  RecordingSink sink;  // outlives the form that reports to it
  TCorvaneEditForm form;
  form.SetSink(&sink);
  form.Update();
  controls::TRubberKnob& knob = *form.KnobFor(kParamCentreWidth);
  const platform::TPoint centre = CentreOf(knob);

  // A drag moves the dot but reports nothing until the button is released.
  Press(form, {centre.x - 20, centre.y + 20});
  Drag(form, {centre.x + 20, centre.y});
  EXPECT_TRUE(sink.reports.empty());
  EXPECT_NE(knob.Value(), 0.2f);
  Release(form, {centre.x + 20, centre.y});
  ASSERT_EQ(sink.reports.size(), 1u);
  EXPECT_EQ(sink.reports[0].values[kParamCentreWidth], knob.Value());
  EXPECT_EQ(sink.reports[0].values[kParamGain], 0.5f);  // the others travel too

  // A click on the centre leaves the knob where it was and still reports.
  Click(form, knob);
  ASSERT_EQ(sink.reports.size(), 2u);
  EXPECT_EQ(sink.reports[1].values, sink.reports[0].values);

  // A disabled knob takes no pointer: the click goes through to the face
  // plate and nothing is reported.
  form.PushParameter(kParamEnableCentre, 0.0f);
  sink.reports.clear();
  Click(form, knob);
  EXPECT_TRUE(sink.reports.empty());
}

TEST(EditForm, TheModeButtonsActAsARadioPair) {
  RecordingSink sink;  // outlives the form that reports to it
  TCorvaneEditForm form;
  form.SetSink(&sink);
  using S = controls::TRubberLEDButtonState;
  controls::TRubberLEDButton& remove = *form.ModeRemoveButton();
  controls::TRubberLEDButton& isolate = *form.ModeIsolateButton();

  // Pressing the dark one: the lit one goes dark at once.
  Press(form, CentreOf(isolate));
  EXPECT_EQ(remove.ButtonState(), S::rlbUpOff);
  EXPECT_EQ(isolate.ButtonState(), S::rlbDownOn);
  EXPECT_TRUE(sink.reports.empty());
  Release(form, CentreOf(isolate));
  EXPECT_EQ(isolate.ButtonState(), S::rlbUpOn);
  EXPECT_EQ(remove.ButtonState(), S::rlbUpOff);
  ASSERT_EQ(sink.reports.size(), 1u);
  EXPECT_EQ(sink.reports[0].values[kParamMode], 1.0f);
  EXPECT_EQ(dynamic_cast<TLabel*>(form.FindComponent("labNodeTop2"))->Caption(), "+10db");

  // Pressing the lit one: dark while held, lit again on release; the mode
  // stays, and the values are still reported.
  Press(form, CentreOf(isolate));
  EXPECT_EQ(isolate.ButtonState(), S::rlbDownOff);
  Release(form, CentreOf(isolate));
  EXPECT_EQ(isolate.ButtonState(), S::rlbUpOn);
  EXPECT_EQ(remove.ButtonState(), S::rlbUpOff);
  ASSERT_EQ(sink.reports.size(), 2u);
  EXPECT_EQ(sink.reports[1].values[kParamMode], 1.0f);
}

TEST(EditForm, EngageOffDisablesItsSixKnobsButKeepsTheirValues) {
  RecordingSink sink;  // outlives the form that reports to it
  TCorvaneEditForm form;
  form.SetSink(&sink);
  form.PushParameter(kParamBassCutoff, 0.7f);
  sink.reports.clear();
  Click(form, *form.EnableCentreButton());
  ASSERT_EQ(sink.reports.size(), 1u);
  EXPECT_EQ(sink.reports[0].values[kParamEnableCentre], 0.0f);
  EXPECT_EQ(sink.reports[0].values[kParamBassCutoff], 0.7f);
  for (std::int32_t i = kParamBassCutoff; i <= kParamPhaseProfile; ++i) {
    EXPECT_FALSE(form.KnobFor(i)->Enabled()) << i;
  }
  EXPECT_TRUE(form.KnobFor(kParamGain)->Enabled());
  Click(form, *form.EnableLifterButton());  // the lifter group comes on
  for (std::int32_t i = kParamTrackLow; i <= kParamShortNode; ++i)
    EXPECT_TRUE(form.KnobFor(i)->Enabled()) << i;
  EXPECT_EQ(sink.reports.back().values[kParamEnableLifter], 1.0f);
}

TEST(EditForm, FontFaceFollowsTheScreenResolutionAndNothingMoves) {
  struct Case {
    int ppi;
    const char* face;
  };
  for (const Case& c : {Case{96, "MS Sans Serif"}, Case{100, "MS Sans Serif"}, Case{101, "Arial"},
                        Case{144, "Arial"}}) {
    platform::SetScreenPixelsPerInch(c.ppi);
    TCorvaneEditForm form;
    platform::SetScreenPixelsPerInch(96);
    for (const char* name :
         {"labVersion", "labBassCutoffShadow", "labLCDRange", "rkGain", "rkPhaseWindow"}) {
      const TGraphicControl* control = form.FindComponent(name);
      EXPECT_EQ(control->Font().name, c.face) << name << " at " << c.ppi;
      EXPECT_EQ(control->Font().height, -11) << name;
    }
    EXPECT_EQ(form.ClientWidth(), 783);
    EXPECT_EQ(form.KnobFor(kParamGain)->BoundsRect(), (platform::TRect{23, 176, 117, 260}));
    EXPECT_EQ(form.Font().name, "MS Sans Serif");  // the window's own font stays
  }
}

TEST(EditFormGolden, DefaultsAndIsolateWithTheLifterEngaged) {
  platform::SetRandomState(0x1357);
  TCorvaneEditForm defaults;
  defaults.Update();
  ExpectMatchesGolden(defaults.Bitmap(), "editor_defaults.png");

  platform::SetRandomState(0x1357);
  TCorvaneEditForm isolate;
  isolate.PushParameter(kParamMode, 1.0f);
  isolate.PushParameter(kParamEnableLifter, 1.0f);
  isolate.PushParameter(kParamEnableCentre, 0.0f);
  isolate.PushParameter(kParamTrackLow, 0.2f);
  isolate.PushParameter(kParamLongNodes, 0.8f);
  isolate.Update();
  ExpectMatchesGolden(isolate.Bitmap(), "editor_isolate_lifter.png");
}

TEST(EditFormGolden, TheFacePlateIsTheSameWhateverTheSharedGeneratorHolds) {
  const std::uint32_t before = 0xBEEF;
  platform::SetRandomState(before);
  platform::TBitmap plate;
  editor::ComposeFacePlate(plate);
  EXPECT_EQ(platform::RandomState(), before);  // no draw from the shared generator
  ExpectMatchesGolden(plate, "face_plate.png");
  platform::SetRandomState(7);
  platform::TBitmap again;
  editor::ComposeFacePlate(again);
  EXPECT_EQ(again.Pixels(), plate.Pixels());
}
