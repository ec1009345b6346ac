// The editor in a real X11 window, driven as a shell drives it: a parent
// window of the test's own, the exports, and real pointer input through the
// server. What the window shows is compared with the headless editor of the
// same values.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "support/private_x_server_test.h"
#include "support/x11_harness.h"

using namespace corvane::x11test;
using corvane::platform::TPoint;

namespace {

// Parameter indices as DelphiSetParameter and DelphiGetParameter take them; the mode's index is
// written as a bare 0 in the mode test.
constexpr int kGain = 1, kEnableCentre = 2, kBassCutoff = 3, kTrebleCutoff = 4, kTrackLow = 10;
// The knobs expected to grey when kEnableCentre goes to 0 and to keep their values while greyed.
const char* const kCentreKnobs[] = {"rkBassCutoff",    "rkTrebleCutoff", "rkCentreWidth",
                                    "rkCentreProfile", "rkPhaseWindow",  "rkPhaseProfile"};

// Each test gets its own server from PrivateXServerTest, a parent window made by the shell and a
// fresh effect.
class EditorWindow : public PrivateXServerTest {
 protected:
  void SetUp() override {
    PrivateXServerTest::SetUp();
    // When the server is not ready, SetUp returns before making the parent or the effect, so
    // effect stays nullptr and TearDown frees nothing.
    if (NotReady()) return;
    // Room above and below: a drag may leave the window.
    parent = shell->MakeWindow(100, 300, 800, 300);
    effect = DelphiCreateEffect();
    ASSERT_NE(effect, nullptr);
  }

  // DelphiDestroyEditor is expected to return 0 even where the test already destroyed the editor
  // or never opened one.
  void TearDown() override {
    if (effect != nullptr) {
      EXPECT_EQ(DelphiDestroyEditor(effect), 0);
      DelphiFreeEffect(effect);
    }
  }

  // Measures, creates, connects and shows the editor, as a shell's page
  // does; the dirty flag is cleared afterwards.
  void OpenEditor() {
    std::int32_t width = 0, height = 0;
    ASSERT_EQ(DelphiGetEditorSize(&width, &height), 0);
    ASSERT_EQ(width, kEditorWidth);
    ASSERT_EQ(height, kEditorHeight);
    void* object = nullptr;
    std::intptr_t handle = 0;
    // On success the call writes the editor's X window id to handle and its object to object,
    // which DelphiConnectEditor then takes.
    ASSERT_EQ(DelphiCreateEditor(0, static_cast<std::intptr_t>(parent), &handle, &object), 0);
    ASSERT_NE(handle, 0);
    window = static_cast<XWindow>(handle);
    ASSERT_EQ(DelphiConnectEditor(effect, object), 0);
    ASSERT_EQ(DelphiFocusEditor(effect), 0);
    // Cleared last, so a later dirty flag of -1 can only come from input through the window.
    DelphiSetParamsDirty(effect, 0);
  }

  // Grabs the editor's whole area, the size that DelphiGetEditorSize must report.
  Pixels Shown() { return shell->Grab(window, kEditorWidth, kEditorHeight); }

  // Waits until the window shows what the headless editor shows for the
  // effect's values.
  void ExpectShowsTheEffectsValues(const std::string& when) {
    // The expected picture is made once from the values at this call; WaitUntil then grabs again
    // until nothing differs outside the shimmer.
    const Pixels expected = HeadlessPicture(ValuesOf(effect));
    ASSERT_FALSE(expected.empty());
    Pixels shown;
    const bool same = WaitUntil([&] {
      shown = Shown();
      return DifferencesOutsideShimmer(shown, expected) == 0;
    });
    // On failure both pictures are saved, and the message carries the paths SavePicture returns.
    if (!same) {
      ADD_FAILURE() << when << ": " << DifferencesOutsideShimmer(shown, expected)
                    << " pixels differ from the headless editor; the window: "
                    << SavePicture(shown, "window.png")
                    << ", headless: " << SavePicture(expected, "headless.png");
    }
  }

  void Press(TPoint p) {
    // The pointer moves first so that the press lands on the control under p, in window
    // coordinates.
    shell->MoveTo(window, p.x, p.y);
    shell->Button(1, true);
  }
  void Release() { shell->Button(1, false); }
  void Click(const char* control) {
    Press(ControlCentre(control));
    Release();
  }
  bool ParameterBecomes(int index, float value) {
    // Exact float comparison, fit for the 0.0 and 1.0 the buttons set.
    return WaitUntil([&] { return DelphiGetParameter(effect, index) == value; });
  }

  XWindow parent = 0;
  XWindow window = 0;
  CorvaneEffect effect = nullptr;
};

}  // namespace

TEST_F(EditorWindow, IsAShownChildOfTheShellsWindowAtItsOriginShowingTheEffectsValues) {
  // Values set before the editor exists must still show once it is connected.
  DelphiSetParameter(effect, kGain, 0.9f);  // before the editor exists
  DelphiSetParameter(effect, kTrackLow, 0.0f);
  OpenEditor();
  EXPECT_EQ(shell->ParentOf(window), parent);
  const XClient::Geometry g = shell->GeometryOf(window);
  EXPECT_EQ(g.x, 0);
  EXPECT_EQ(g.y, 0);
  EXPECT_EQ(g.width, kEditorWidth);
  EXPECT_EQ(g.height, kEditorHeight);
  EXPECT_TRUE(g.viewable);
  ExpectShowsTheEffectsValues("after connecting");
}

TEST_F(EditorWindow, AParentThatIsNoWindowOrADisplayThatCannotBeOpenedIsRefusedWithNothingWritten) {
  const XWindow gone = shell->MakeWindow(0, 0, 10, 10);
  shell->Destroy(gone);
  // Kept so DISPLAY can be restored after the cases below change or unset it.
  const std::string display = std::getenv("DISPLAY");
  struct Case {
    const char* what;
    std::intptr_t parent;
    const char* display;
  };
  // The third id needs more than the 32 bits an X resource id has; the last two cases keep a real
  // parent but take the display away.
  const Case cases[] = {
      {"an id that is no window", 0x5EED, display.c_str()},
      {"a window destroyed before", static_cast<std::intptr_t>(gone), display.c_str()},
      {"an id no X window can have", std::intptr_t{1} << 40, display.c_str()},
      {"a display that does not answer", static_cast<std::intptr_t>(parent), ":4097"},
      {"no display at all", static_cast<std::intptr_t>(parent), nullptr},
  };
  // Counted before the refusals, so a refused call that leaves a thread running fails the check
  // below.
  const int threads = ThreadCount();
  for (const Case& c : cases) {
    if (c.display != nullptr) {
      ::setenv("DISPLAY", c.display, 1);
    } else {
      ::unsetenv("DISPLAY");
    }
    // Sentinels: a refused call must leave both outputs as they were.
    std::intptr_t handle = 7;
    void* object = &handle;
    EXPECT_NE(DelphiCreateEditor(0, c.parent, &handle, &object), 0) << c.what;
    EXPECT_EQ(handle, 7) << c.what;
    EXPECT_EQ(object, &handle) << c.what;
  }
  ::setenv("DISPLAY", display.c_str(), 1);
  EXPECT_EQ(ThreadCount(), threads);
  // The library is still fine: a real parent works.
  OpenEditor();
  ExpectShowsTheEffectsValues("after the refusals");
}

TEST_F(EditorWindow, AKnobDraggedUpwardsOutsideTheWindowTurnsAndReachesTheEffectOnRelease) {
  OpenEditor();
  ExpectShowsTheEffectsValues("before the drag");
  const Pixels before = Shown();
  const TPoint centre = ControlCentre("rkBassCutoff");
  // Pressed 15 pixels left of and below the centre; the later moves go straight up from the
  // centre, which the test expects to be mid-scale.
  Press({centre.x - 15, centre.y + 15});
  shell->MoveTo(window, centre.x, centre.y - 30);
  // Straight up from the knob and far above the window: the pointer is
  // still the knob's while the button is held.
  shell->MoveTo(window, centre.x, -200);
  EXPECT_TRUE(WaitUntil([&] {
    return DifferencesIn(Shown(), before, ControlBounds("rkBassCutoff")) > 0;
  })) << "the knob does not follow the pointer";
  // 0.25 is the value before the drag; the knob moves on screen while the effect and the dirty
  // flag stay untouched until release.
  EXPECT_EQ(DelphiGetParameter(effect, kBassCutoff), 0.25f)
      << "the effect hears of a drag only at its release";
  EXPECT_EQ(DelphiGetParamsDirty(effect), 0);
  Release();
  ASSERT_TRUE(WaitUntil([&] { return DelphiGetParameter(effect, kBassCutoff) != 0.25f; }));
  EXPECT_NEAR(DelphiGetParameter(effect, kBassCutoff), 0.5f, 1e-6f) << "straight up is mid-scale";
  // -1 is what the dirty flag reads after a change made in the editor.
  EXPECT_EQ(DelphiGetParamsDirty(effect), -1);
  ExpectShowsTheEffectsValues("after the drag");
}

TEST_F(EditorWindow, TheDarkModeButtonSwitchesTheModeAndTheNodeLegends) {
  OpenEditor();
  ExpectShowsTheEffectsValues("in Remove mode");
  const Pixels remove = Shown();
  Click("rbModeIsolate");
  ASSERT_TRUE(ParameterBecomes(0, 1.0f));
  EXPECT_EQ(DelphiGetParamsDirty(effect), -1);
  ExpectShowsTheEffectsValues("in Isolate mode");
  // These node legends must differ from the Remove picture once the mode is Isolate.
  for (const char* legend : {"labNodeTop1", "labNodeBot2", "labNodeTop3"}) {
    EXPECT_GT(DifferencesIn(Shown(), remove, ControlBounds(legend)), 0) << legend;
  }
  Click("rbModeRemove");
  ASSERT_TRUE(ParameterBecomes(0, 0.0f));
  ExpectShowsTheEffectsValues("back in Remove mode");
}

TEST_F(EditorWindow, EngageOffGreysTheSixKnobsAndKeepsTheirValues) {
  OpenEditor();
  DelphiSetParameter(effect, kTrebleCutoff, 0.7f);
  ExpectShowsTheEffectsValues("engaged");
  const Pixels engaged = Shown();
  Click("rbEnableCentre");
  // Disengaging leaves the treble cutoff at the 0.7 set before.
  ASSERT_TRUE(ParameterBecomes(kEnableCentre, 0.0f));
  EXPECT_EQ(DelphiGetParameter(effect, kTrebleCutoff), 0.7f);
  ExpectShowsTheEffectsValues("disengaged");
  const Pixels greyed = Shown();
  for (const char* knob : kCentreKnobs) {
    EXPECT_GT(DifferencesIn(greyed, engaged, ControlBounds(knob)), 0) << knob;
  }
  // A greyed knob takes no input.
  Click("rbEnableCentre");
  // The enable button itself still answers: one click engages, the next disengages again, so the
  // knobs are greyed for the drag below.
  ASSERT_TRUE(ParameterBecomes(kEnableCentre, 1.0f));
  Click("rbEnableCentre");
  ASSERT_TRUE(ParameterBecomes(kEnableCentre, 0.0f));
  const TPoint centre = ControlCentre("rkTrebleCutoff");
  // The values and a cleared dirty flag are taken before the drag, so any change it made would
  // show in either.
  const Values held = ValuesOf(effect);
  DelphiSetParamsDirty(effect, 0);
  Press({centre.x + 15, centre.y + 15});
  shell->MoveTo(window, centre.x - 15, centre.y + 15);
  Release();
  ExpectShowsTheEffectsValues("after a drag on a greyed knob");
  EXPECT_EQ(DelphiGetParamsDirty(effect), 0);
  EXPECT_EQ(ValuesOf(effect), held);
  EXPECT_EQ(held[kTrebleCutoff], 0.7f);
}

TEST_F(EditorWindow, AHostSetFromAnotherThreadMovesTheKnobAndTravelsNoFurther) {
  OpenEditor();
  ExpectShowsTheEffectsValues("before");
  const Pixels before = Shown();
  Values expected = ValuesOf(effect);
  // The host's sets come from a thread other than the editor's; joining before the check makes
  // both sets complete.
  std::thread host([&] {
    DelphiSetParameter(effect, kTrebleCutoff, 0.3f);
    DelphiSetParameter(effect, kTrackLow, 0.9f);
  });
  host.join();
  expected[kTrebleCutoff] = 0.3f;
  expected[kTrackLow] = 0.9f;
  ExpectShowsTheEffectsValues("after the host's sets");
  EXPECT_GT(DifferencesIn(Shown(), before, ControlBounds("rkTrebleCutoff")), 0);
  // The track-low value shows in the LCD range label, so that area must change as well.
  EXPECT_GT(DifferencesIn(Shown(), before, ControlBounds("labLCDRange")), 0);
  // Nothing came back from the editor: every value is the host's.
  EXPECT_EQ(ValuesOf(effect), expected);
}

TEST_F(EditorWindow, FocusAndExposureRepaintWhatWasSpoiled) {
  OpenEditor();
  // Once a set made after the connection shows, everything the editor was
  // asked to do before it is on the screen too.
  DelphiSetParameter(effect, kGain, 0.7f);
  ExpectShowsTheEffectsValues("at first");
  const Pixels expected = HeadlessPicture(ValuesOf(effect));
  // Scribbles over an area, gives the editor 100 ms, and reports whether the picture is still
  // spoiled; true shows the editor did not repaint unprompted.
  auto spoil = [&](int x, int y, int width, int height) {
    shell->Scribble(window, x, y, width, height);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return DifferencesOutsideShimmer(Shown(), expected) != 0;
  };
  // The whole area is spoiled before DelphiFocusEditor, a part before the expose event.
  ASSERT_TRUE(spoil(0, 0, kEditorWidth, kEditorHeight)) << "the editor repainted by itself";
  ASSERT_EQ(DelphiFocusEditor(effect), 0);
  ExpectShowsTheEffectsValues("after DelphiFocusEditor");
  ASSERT_TRUE(spoil(100, 50, 300, 100)) << "the editor repainted by itself";
  shell->SendExpose(window);
  ExpectShowsTheEffectsValues("after an expose event");
}

TEST_F(EditorWindow, DestroyingStopsTheThreadAndTheWindowGoesEvenInTheMiddleOfADrag) {
  const int threads = ThreadCount();
  OpenEditor();
  // An open editor runs exactly one extra thread.
  EXPECT_EQ(ThreadCount(), threads + 1);
  const TPoint centre = ControlCentre("rkGain");
  Press({centre.x - 15, centre.y + 15});
  shell->MoveTo(window, centre.x + 10, centre.y - 20);
  // Destroyed while button 1 is still held on the gain knob; the thread and window must go at
  // once.
  ASSERT_EQ(DelphiDestroyEditor(effect), 0);
  EXPECT_EQ(ThreadCount(), threads);
  EXPECT_FALSE(shell->Exists(window));
  // Released after the window is gone, so the release reaches no editor.
  Release();
  // The effect is on its own again and takes a new editor.
  EXPECT_EQ(DelphiSetParameter(effect, kGain, 0.2f), 0);
  EXPECT_EQ(DelphiFocusEditor(effect), 0);
  OpenEditor();
  ExpectShowsTheEffectsValues("in a second editor");
}

TEST_F(EditorWindow, AParentDestroyedUnderTheEditorLeavesEverythingStanding) {
  const int threads = ThreadCount();
  OpenEditor();
  // Destroying the parent takes the editor's window with it; the calls below must still succeed.
  shell->Destroy(parent);
  EXPECT_FALSE(shell->Exists(window));
  EXPECT_EQ(DelphiSetParameter(effect, kGain, 0.8f), 0);
  EXPECT_EQ(DelphiFocusEditor(effect), 0);
  EXPECT_EQ(DelphiDestroyEditor(effect), 0);
  // Destroying the editor afterwards still ends its thread.
  EXPECT_EQ(ThreadCount(), threads);
  EXPECT_EQ(DelphiGetParameter(effect, kGain), 0.8f);
}

TEST_F(EditorWindow, AServerThatGoesAwayLeavesTheLibraryStanding) {
  OpenEditor();
  ExpectShowsTheEffectsValues("before");
  // Counted with the editor open, so its thread is included; after the server dies, destroying the
  // editor must end it, hence threads - 1.
  const int threads = ThreadCount();
  KillPrivateServer();
  EXPECT_EQ(DelphiSetParameter(effect, kGain, 0.8f), 0);
  EXPECT_EQ(DelphiFocusEditor(effect), 0);
  EXPECT_EQ(DelphiDestroyEditor(effect), 0);
  EXPECT_EQ(ThreadCount(), threads - 1);
  EXPECT_EQ(DelphiGetParameter(effect, kGain), 0.8f);
}
