// The effect and its editor kept in step in both directions: values pushed
// at connection and on every host set, all sixteen values copied back after
// every user change, no echo either way, no call into an effect that has
// let go of its editor, and every push run on the editor's window thread.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "editor/editor_fixture.h"
#include "effect/corvane.h"
#include "params/parameters.h"
#include "platform/ui/backends/headless_window.h"
#include "support/threaded_backend.h"

using namespace corvane;
using namespace corvane::test;
using corvane::test::ThreadedBackendInstalled;
using S = controls::TRubberLEDButtonState;

namespace {

class EditorSync : public ::testing::Test {
 protected:
  // Shown, as a window is before anybody can point at it.
  void SetUp() override { form.Update(); }
  // Stores a value behind the editor's back: no notice reaches it.
  void StoreQuietly(std::int32_t index, float value) { effect.SetParamValue(index, value); }
  void ExpectEffectHoldsTheMirror() {
    for (std::int32_t i = 0; i < kParameterCount; ++i) {
      EXPECT_EQ(effect.GetParameter(i), form.Mirror().values[static_cast<std::size_t>(i)])
          << kParameters[i].name;
    }
  }

  TCorvane effect;
  TCorvaneEditForm form;
};

}  // namespace

TEST_F(EditorSync, ConnectingShowsTheEffectsValuesWhateverTheUserDidAndCopiesNothingBack) {
  Click(form, *form.ModeIsolateButton());  // not connected: stays in the editor
  Click(form, *form.EnableLifterButton());
  EXPECT_EQ(effect.GetParameter(kParamMode), 0.0f);
  effect.SetParameter(kParamGain, 0.8f);
  effect.SetParameter(kParamEnableCentre, 0.3f);
  effect.SetParameter(kParamTrackLow, 0.0f);
  effect.SetParamsDirty(0);

  effect.ConnectEditor(&form);
  EXPECT_EQ(form.Sink(), &effect.EditorLink());
  EXPECT_EQ(form.ModeRemoveButton()->ButtonState(), S::rlbUpOn);
  EXPECT_EQ(form.EnableLifterButton()->ButtonState(), S::rlbUpOff);
  EXPECT_EQ(form.EnableCentreButton()->ButtonState(), S::rlbUpOff);
  EXPECT_FALSE(form.KnobFor(kParamBassCutoff)->Enabled());
  EXPECT_EQ(form.KnobFor(kParamGain)->Value(), 0.8f);
  EXPECT_EQ(form.Readout()->Caption(), "C2 to A3 (65 to 220 Hz)");
  // Nothing travelled back: the raw 0.3 is still stored and nothing is dirty.
  EXPECT_EQ(effect.GetParameter(kParamEnableCentre), 0.3f);
  EXPECT_EQ(effect.GetParamsDirty(), 0);
  EXPECT_FALSE(effect.EditorLink().Updating());
}

TEST_F(EditorSync, AHostSetMovesItsControlWithoutACopyBack) {
  effect.ConnectEditor(&form);
  StoreQuietly(kParamCentreWidth, 0.9f);  // the editor still shows 0.2
  const std::string readout = form.Readout()->Caption();
  effect.SetParameter(kParamBassCutoff, 0.75f);
  EXPECT_EQ(form.KnobFor(kParamBassCutoff)->Value(), 0.75f);
  EXPECT_EQ(form.Readout()->Caption(), readout);            // only 10 and 11 change it
  EXPECT_EQ(effect.GetParameter(kParamCentreWidth), 0.9f);  // no copy of the mirror
  EXPECT_FLOAT_EQ(effect.BassCutoffHz(), 400.0f);

  effect.SetParameter(kParamTrackLow, 1.0f);
  EXPECT_EQ(form.Readout()->Caption(), "C5 to A6 (523 to 1760 Hz)");
  // Slots beyond the sixteen are stored and show nothing.
  const editor::TParameterMirror before = form.Mirror();
  EXPECT_EQ(effect.SetParameter(20, 0.3f), 0);
  EXPECT_EQ(form.Mirror().values, before.values);
}

TEST_F(EditorSync, TheSwitchesShowOnOnlyAboveOneHalf) {
  effect.ConnectEditor(&form);
  struct Case {
    std::int32_t index;
    float value;
    controls::TRubberLEDButton* button;
    bool lit;
  };
  const Case cases[] = {
      {kParamMode, 0.5f, form.ModeIsolateButton(), false},
      {kParamMode, 0.51f, form.ModeIsolateButton(), true},
      {kParamEnableCentre, 0.5f, form.EnableCentreButton(), false},
      {kParamEnableCentre, 0.51f, form.EnableCentreButton(), true},
      {kParamEnableLifter, 0.5f, form.EnableLifterButton(), false},
      {kParamEnableLifter, 0.51f, form.EnableLifterButton(), true},
  };
  for (const Case& c : cases) {
    effect.SetParameter(c.index, c.value);
    EXPECT_EQ(c.button->ButtonState(), c.lit ? S::rlbUpOn : S::rlbUpOff)
        << c.index << " = " << c.value;
    EXPECT_EQ(effect.GetParameter(c.index), c.value);  // stored raw, not copied back as 0 or 1
  }
}

TEST_F(EditorSync, ADragWritesNothingUntilReleaseThenAllSixteen) {
  effect.ConnectEditor(&form);
  StoreQuietly(kParamCentreWidth, 0.9f);
  StoreQuietly(kParamEnableLifter, 0.7f);
  effect.SetParamsDirty(0);
  controls::TRubberKnob& knob = *form.KnobFor(kParamTrebleCutoff);
  const platform::TPoint centre = CentreOf(knob);
  Press(form, {centre.x - 20, centre.y + 20});
  Drag(form, {centre.x, centre.y - 30});
  EXPECT_EQ(effect.GetParamsDirty(), 0);
  EXPECT_EQ(effect.GetParameter(kParamTrebleCutoff), 1.0f);
  Release(form, {centre.x, centre.y - 30});
  EXPECT_EQ(effect.GetParamsDirty(), -1);
  EXPECT_FLOAT_EQ(effect.GetParameter(kParamTrebleCutoff), 0.5f);  // straight up: mid-scale
  EXPECT_FLOAT_EQ(effect.TrebleCutoffHz(), 8000.0f);
  // All sixteen were written from the mirror, switches as 1 or 0.
  ExpectEffectHoldsTheMirror();
  EXPECT_EQ(effect.GetParameter(kParamEnableLifter), 0.0f);

  // A click that does not move the knob writes all sixteen again.
  StoreQuietly(kParamCentreWidth, 0.9f);
  effect.SetParamsDirty(0);
  Click(form, knob);
  EXPECT_EQ(effect.GetParamsDirty(), -1);
  ExpectEffectHoldsTheMirror();
}

TEST_F(EditorSync, PressingTheLitModeButtonKeepsTheModeAndStillWrites) {
  effect.ConnectEditor(&form);
  StoreQuietly(kParamGain, 0.1f);
  effect.SetParamsDirty(0);
  Click(form, *form.ModeRemoveButton());
  EXPECT_EQ(effect.GetParameter(kParamMode), 0.0f);
  EXPECT_EQ(effect.GetParamsDirty(), -1);
  EXPECT_EQ(effect.GetParameter(kParamGain), 0.5f);
  Click(form, *form.ModeIsolateButton());
  EXPECT_TRUE(effect.IsolateMode());
}

TEST_F(EditorSync, EngageOffKeepsTheGroupsValuesInTheEffect) {
  effect.ConnectEditor(&form);
  effect.SetParameter(kParamPhaseWindow, 0.9f);
  Click(form, *form.EnableCentreButton());
  EXPECT_FALSE(effect.CentreEnabled());
  EXPECT_EQ(effect.GetParameter(kParamPhaseWindow), 0.9f);
  EXPECT_FALSE(form.KnobFor(kParamPhaseWindow)->Enabled());
}

TEST_F(EditorSync, AReleasedEditorReachesTheEffectNoMore) {
  TCorvaneEditForm other;
  other.Update();
  effect.ConnectEditor(&form);
  effect.ConnectEditor(&other);  // the first editor is let go
  EXPECT_EQ(form.Sink(), nullptr);
  EXPECT_EQ(other.Sink(), &effect.EditorLink());
  Click(form, *form.ModeIsolateButton());
  EXPECT_EQ(effect.GetParameter(kParamMode), 0.0f);

  effect.ConnectEditor(nullptr);  // detached, still alive: changes stay in it
  EXPECT_EQ(other.Sink(), nullptr);
  Click(other, *other.ModeIsolateButton());
  EXPECT_EQ(effect.GetParameter(kParamMode), 0.0f);
  EXPECT_EQ(other.Mirror().values[kParamMode], 1.0f);

  effect.ConnectEditor(&other);
  EXPECT_EQ(effect.TakeEditor(), &other);  // the editor's teardown
  EXPECT_EQ(other.Sink(), nullptr);
}

TEST(EditorDestroyedFirst, TheEffectForgetsItAndTouchesItNoMore) {
  TCorvane effect;
  auto form = std::make_unique<TCorvaneEditForm>();
  effect.ConnectEditor(form.get());
  form.reset();  // destroyed without DelphiDestroyEditor
  EXPECT_EQ(effect.Editor(), nullptr);
  // Under the address sanitizer a push into the destroyed window would fail.
  EXPECT_EQ(effect.SetParameter(kParamGain, 0.9f), 0);
  EXPECT_EQ(effect.FocusEditor(), 0);
}

TEST(EditorOutlivingItsEffect, ClicksAfterTheEffectIsFreedReachNothing) {
  TCorvaneEditForm form;
  form.Update();
  auto effect = std::make_unique<TCorvane>();
  effect->ConnectEditor(&form);
  effect.reset();  // freed without destroying its editor first
  EXPECT_EQ(form.Sink(), nullptr);
  // Under the address sanitizer a call into the freed effect would fail here.
  Click(form, *form.ModeIsolateButton());
  Click(form, *form.KnobFor(kParamGain));
  EXPECT_EQ(form.Mirror().values[kParamMode], 1.0f);
}

// The editor on a window thread of its own: what the host's threads ask of
// it waits for that thread and runs there, in order, with the guard set.
namespace {

class EditorOnItsThread : public ::testing::Test {
 protected:
  TCorvane effect;
  TCorvaneEditForm form;
};

}  // namespace

TEST_F(EditorOnItsThread,
       HostSetsFromAnotherThreadShowAtTheWindowThreadsNextCallWithTheLatestValues) {
  ASSERT_TRUE(form.SetParentWindow(0));  // headless: this is the window thread
  effect.ConnectEditor(&form);
  effect.SetParamValue(kParamCentreWidth, 0.9f);  // the editor still shows 0.2
  effect.SetParamsDirty(0);
  std::thread host([&] {
    for (float v : {0.1f, 0.4f, 0.8f}) effect.SetParameter(kParamGain, v);
    effect.SetParameter(kParamTrackLow, 1.0f);
  });
  host.join();
  EXPECT_EQ(form.KnobFor(kParamGain)->Value(), 0.5f);  // handed over, not shown yet
  auto* headless = dynamic_cast<platform::THeadlessWindow*>(form.Backend());
  ASSERT_NE(headless, nullptr);
  ASSERT_NE(headless->Pixels(), nullptr);
  EXPECT_EQ(form.KnobFor(kParamGain)->Value(), 0.8f);
  EXPECT_EQ(form.Readout()->Caption(), "C5 to A6 (523 to 1760 Hz)");
  // Nothing came back: the quiet value is still stored.
  EXPECT_EQ(effect.GetParameter(kParamCentreWidth), 0.9f);
  EXPECT_FALSE(effect.EditorLink().Updating());
}

TEST_F(EditorOnItsThread, ReleasingTheEditorRunsWhatWasQueuedForItBeforeItLetsGo) {
  ASSERT_TRUE(form.SetParentWindow(0));
  effect.ConnectEditor(&form);
  std::thread host([&] { effect.SetParameter(kParamBassCutoff, 0.75f); });
  host.join();
  EXPECT_EQ(effect.TakeEditor(), &form);
  EXPECT_EQ(form.KnobFor(kParamBassCutoff)->Value(), 0.75f);
  EXPECT_EQ(form.Sink(), nullptr);
  EXPECT_FALSE(form.HasPendingTasks());
}

TEST_F(EditorOnItsThread, WithAThreadOfItsOwnPushesAndClicksRunThereAndReachTheEffect) {
  ThreadedBackendInstalled installed;
  ASSERT_TRUE(form.SetParentWindow(1));
  effect.ConnectEditor(&form);  // from this thread, a host's
  effect.SetParameter(kParamGain, 0.7f);
  std::thread::id windowThread;
  form.Send([&] {
    windowThread = std::this_thread::get_id();
    EXPECT_EQ(form.Sink(), &effect.EditorLink());
    EXPECT_EQ(form.KnobFor(kParamGain)->Value(), 0.7f);
    EXPECT_FALSE(effect.EditorLink().Updating());
  });
  EXPECT_NE(windowThread, std::this_thread::get_id());
  effect.SetParamsDirty(0);
  form.Send([&] { Click(form, *form.ModeIsolateButton()); });
  EXPECT_TRUE(effect.IsolateMode());
  EXPECT_EQ(effect.GetParamsDirty(), -1);
  EXPECT_EQ(effect.TakeEditor(), &form);
  form.Send([&] { EXPECT_EQ(form.Sink(), nullptr); });
}
