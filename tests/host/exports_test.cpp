// The exports in-process, where the test controls the registration: the
// unregistered library, and the editor cache with a stand-in editor class.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "corvane/CorvaneX20.h"
#include "corvane/corvane_diagnostics.h"
#include "effect/corvane.h"
#include "host/registration.h"
#include "platform/diagnostics.h"

using namespace corvane;

namespace {

// A parent window that the stand-in editor cannot be placed in.
constexpr std::intptr_t kUnusableParent = 666;

// Test double that records what the exports do to an editor: alive counts the instances existing
// right now, constructed counts those built since SetUp zeroed it, and the fields keep the last
// visibility, parent and position set. Only kUnusableParent is refused as a parent.
struct FakeEditor : TEditorWindow {
  // SetUp never resets alive, so each test's expected counts hold only if earlier tests destroyed
  // every editor they caused to be built.
  static inline int alive = 0;
  static inline int constructed = 0;
  FakeEditor() {
    ++alive;
    ++constructed;
  }
  ~FakeEditor() override { --alive; }
  std::int32_t ClientWidth() const override { return 640; }
  std::int32_t ClientHeight() const override { return 480; }
  void SetVisible(bool v) override { visible = v; }
  void SetEnabled(bool e) override { enabled = e; }
  // Returning false for kUnusableParent is what drives the refused-parent path in
  // AParentTheEditorCannotLiveInIsRefusedAndNothingIsLost.
  bool SetParentWindow(std::intptr_t p) override {
    parent = p;
    return p != kUnusableParent;
  }
  void SetPosition(std::int32_t l, std::int32_t t) override {
    left = l;
    top = t;
  }
  // A fixed handle, so a test can check that the window out-parameter of DelphiCreateEditor was
  // filled from this editor.
  std::intptr_t WindowHandle() override { return 0x1234; }
  void InvalidateChildren() override {}
  bool visible = true, enabled = true;
  std::intptr_t parent = 0;
  std::int32_t left = -1, top = -1;
};

// Handed to RegisterEffect as the editor factory. The object is heap-allocated, and whoever ends
// up holding it deletes it through the TEditorWindow base pointer.
TEditorWindow* MakeFakeEditor() { return new FakeEditor(); }

class Exports : public ::testing::Test {
 protected:
  // Dropping any registration left by an earlier test also destroys a cached editor. Clearing
  // diagnostics means LastDiagnostic and later drains see only this test's reports.
  void SetUp() override {
    ReleaseRegistration();
    FakeEditor::constructed = 0;
    platform::ResetDiagnosticsForTesting();
  }
  // Leaves the next test unregistered, and destroys any measured editor still cached.
  void TearDown() override { ReleaseRegistration(); }
  void RegisterWithEditor() {
    // Uses the real effect factory but the fake editor, so editor construction can be counted.
    RegisterEffect("Corvane", "d", "h", "p", kCorvaneEffectCLSID, kCorvanePropertiesCLSID,
                   &TCorvane::Create, &MakeFakeEditor);
  }
};

}  // namespace

// The buffers are prefilled with sentinels ('x' and 0x5A), so any byte a refusing export wrote
// would show in the loops below.
TEST_F(Exports, UnregisteredLibraryRefusesWithoutTouchingBuffers) {
  EXPECT_EQ(DelphiDDXSDKVersion(), 400);
  char name[8];
  std::memset(name, 'x', sizeof name);
  unsigned char guid[16];
  std::memset(guid, 0x5A, sizeof guid);
  // Passing 7 for an 8-byte buffer means a write past the stated size would also touch a checked
  // sentinel.
  EXPECT_NE(DelphiEffectName(name, 7), 0);
  EXPECT_NE(DelphiEffectDesc(name, 7), 0);
  EXPECT_NE(DelphiEffectHelpFile(name, 7), 0);
  EXPECT_NE(DelphiPropertiesName(name, 7), 0);
  EXPECT_NE(DelphiEffectCLSID(guid), 0);
  EXPECT_NE(DelphiPropertiesCLSID(guid), 0);
  EXPECT_EQ(DelphiCreateEffect(), nullptr);
  for (char c : name) EXPECT_EQ(c, 'x');
  for (unsigned char b : guid) EXPECT_EQ(b, 0x5A);
  EXPECT_STREQ(platform::LastDiagnostic(), "You have not called RegisterEffect");

  std::int32_t w = -7, h = -7;
  EXPECT_NE(DelphiGetEditorSize(&w, &h), 0);
  std::intptr_t window = 9;
  void* object = &w;
  // Sentinel out-values (9 and &w) that must survive the refusal unchanged.
  EXPECT_NE(DelphiCreateEditor(0, 1, &window, &object), 0);
  EXPECT_EQ(w, -7);
  EXPECT_EQ(window, 9);
  EXPECT_EQ(object, &w);
}

TEST_F(Exports, RegisteredWithoutEditorRefusesEditorCalls) {
  RegisterCorvaneEffect();
  std::int32_t w = -7, h = -7;
  EXPECT_NE(DelphiGetEditorSize(&w, &h), 0);
  EXPECT_EQ(w, -7);
  std::intptr_t window = 9;
  void* object = nullptr;
  EXPECT_NE(DelphiCreateEditor(0, 1, &window, &object), 0);
  EXPECT_EQ(object, nullptr);
  CorvaneEffect e = DelphiCreateEffect();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(DelphiDestroyEditor(e), 0);  // nothing connected: nothing to do
  EXPECT_EQ(DelphiFreeEffect(e), 0);
}

// Measuring builds one hidden editor and caches it, so the second size query builds nothing. The
// first DelphiCreateEditor hands that same editor out, visible, parented to 77, at left 0. Every
// later call builds a fresh one.
TEST_F(Exports, MeasuredEditorIsHandedOutOnceThenNewOnesAreBuilt) {
  RegisterWithEditor();
  std::int32_t w = 0, h = 0;
  EXPECT_EQ(DelphiGetEditorSize(&w, &h), 0);
  EXPECT_EQ(DelphiGetEditorSize(&w, &h), 0);
  EXPECT_EQ(FakeEditor::constructed, 1);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  const TEditorWindow* measured = TheEditorCache().cachedEditor;
  EXPECT_FALSE(static_cast<const FakeEditor*>(measured)->visible);

  std::intptr_t window = 0;
  void* first = nullptr;
  void* second = nullptr;
  EXPECT_EQ(DelphiCreateEditor(0, 77, &window, &first), 0);
  EXPECT_EQ(first, measured);
  EXPECT_EQ(window, 0x1234);
  auto* fe = static_cast<FakeEditor*>(static_cast<TEditorWindow*>(first));
  EXPECT_TRUE(fe->visible);
  EXPECT_EQ(fe->parent, 77);
  EXPECT_EQ(fe->left, 0);
  EXPECT_EQ(DelphiCreateEditor(0, 77, &window, &second), 0);
  EXPECT_NE(second, first);
  EXPECT_EQ(FakeEditor::constructed, 2);

  CorvaneEffect e = DelphiCreateEffect();
  EXPECT_EQ(DelphiConnectEditor(e, first), 0);
  EXPECT_EQ(DelphiFocusEditor(e), 0);
  // Destroys only the editor connected to e (first). alive goes from 2 to 1, because second is
  // still unconnected.
  EXPECT_EQ(DelphiDestroyEditor(e), 0);  // destroys the handed-out editor
  EXPECT_EQ(FakeEditor::alive, 1);
  // The size stays known after the cached editor was handed out, so constructed stays 2.
  EXPECT_EQ(DelphiGetEditorSize(&w, &h), 0);  // cached numbers, nothing built
  EXPECT_EQ(FakeEditor::constructed, 2);
  EXPECT_EQ(DelphiConnectEditor(e, second), 0);
  EXPECT_EQ(DelphiDestroyEditor(e), 0);
  EXPECT_EQ(FakeEditor::alive, 0);
  DelphiFreeEffect(e);
}

// A refused parent leaves both out-parameters untouched and deletes the editor built for the
// attempt. A cached, measured editor that is refused stays cached and unhanded for the next
// attempt.
TEST_F(Exports, AParentTheEditorCannotLiveInIsRefusedAndNothingIsLost) {
  RegisterWithEditor();
  std::intptr_t window = 9;
  void* object = &window;
  EXPECT_NE(DelphiCreateEditor(0, kUnusableParent, &window, &object), 0);
  EXPECT_EQ(window, 9);  // nothing written
  EXPECT_EQ(object, &window);
  EXPECT_EQ(FakeEditor::alive, 0);  // the editor built for it is gone again

  std::int32_t w = 0, h = 0;
  EXPECT_EQ(DelphiGetEditorSize(&w, &h), 0);
  const TEditorWindow* measured = TheEditorCache().cachedEditor;
  EXPECT_NE(DelphiCreateEditor(0, kUnusableParent, &window, &object), 0);
  EXPECT_FALSE(TheEditorCache().handedOut);  // the measured one waits for the next attempt
  EXPECT_EQ(FakeEditor::alive, 1);
  EXPECT_EQ(DelphiCreateEditor(0, 5, &window, &object), 0);
  EXPECT_EQ(object, measured);
  EXPECT_TRUE(TheEditorCache().handedOut);
  // The handed-out editor was never connected to an effect, so the test owns it and deletes it.
  delete static_cast<TEditorWindow*>(object);
}

// An editor built by DelphiCreateEditor before any measuring is not cached. The later size query
// builds a second, cached one (alive 2). Releasing the registration deletes only that cached one.
TEST_F(Exports, UnloadDestroysAMeasuredEditorThatWasNeverHandedOut) {
  RegisterWithEditor();
  std::intptr_t window = 0;
  void* editor = nullptr;
  EXPECT_EQ(DelphiCreateEditor(0, 1, &window, &editor), 0);  // no measuring: cache stays empty
  EXPECT_EQ(TheEditorCache().cachedEditor, nullptr);
  std::int32_t w = 0, h = 0;
  EXPECT_EQ(DelphiGetEditorSize(&w, &h), 0);
  EXPECT_EQ(FakeEditor::alive, 2);
  ReleaseRegistration();
  EXPECT_EQ(FakeEditor::alive, 1);  // the shell's editor is the shell's
  delete static_cast<TEditorWindow*>(editor);
}

// With a null handle, the queries (DelphiCheckInputFormat, DelphiGetParameter,
// DelphiGetParamsDirty) report 0 or 0.0f and DelphiFreeEffect succeeds. Every other call fails,
// and the buffer keeps its values.
TEST_F(Exports, NullHandlesAndBadIndicesFailWithoutTouchingMemory) {
  RegisterCorvaneEffect();
  const CorvaneWaveFormat f{1, 2, 44100, 0, 4, 16, 0};
  EXPECT_EQ(DelphiFreeEffect(nullptr), 0);
  EXPECT_EQ(DelphiCheckInputFormat(nullptr, &f), 0);
  EXPECT_NE(DelphiSetInputFormat(nullptr, &f), 0);
  EXPECT_NE(DelphiSetParameter(nullptr, 0, 1.0f), 0);
  EXPECT_EQ(DelphiGetParameter(nullptr, 0), 0.0f);
  EXPECT_EQ(DelphiGetParamsDirty(nullptr), 0);
  EXPECT_NE(DelphiSetParamsDirty(nullptr, 1), 0);
  EXPECT_NE(DelphiStartTransform(nullptr), 0);
  float buffer[4] = {1, 2, 3, 4};
  EXPECT_NE(DelphiTransformInPlace(nullptr, buffer, 2), 0);
  EXPECT_EQ(buffer[3], 4.0f);
  EXPECT_NE(DelphiStopTransform(nullptr), 0);
  EXPECT_NE(DelphiConnectEditor(nullptr, nullptr), 0);
  EXPECT_NE(DelphiFocusEditor(nullptr), 0);
  EXPECT_NE(DelphiDestroyEditor(nullptr), 0);

  CorvaneEffect e = DelphiCreateEffect();
  // -1 and 32 are both rejected. For getting, an out-of-range index reads as 0.0f rather than as a
  // failure code.
  EXPECT_NE(DelphiSetParameter(e, -1, 1.0f), 0);
  EXPECT_NE(DelphiSetParameter(e, 32, 1.0f), 0);
  EXPECT_EQ(DelphiGetParameter(e, 32), 0.0f);
  EXPECT_EQ(DelphiGetParameter(e, -5), 0.0f);
  EXPECT_EQ(DelphiCheckInputFormat(e, nullptr), 0);
  DelphiFreeEffect(e);
}

namespace {

// An effect whose every slot fails.
class FailingEffect : public TDelphiDirectXPluginBase {
 public:
  // The slots throw three unrelated kinds (runtime_error, bad_alloc, a plain int), so the exports
  // must turn any thrown value into a failure result, not only std::exception. Slots not
  // overridden keep the base behaviour, which lets creation and freeing succeed.
  std::int32_t TransformInPlace(void*, std::int32_t) override { throw std::runtime_error("boom"); }
  std::int32_t SetInputFormat(const void*) override { throw std::bad_alloc(); }
  std::int32_t SetParameter(std::int32_t, float) override { throw 42; }
  float GetParameter(std::int32_t) override { throw std::runtime_error("boom"); }
  std::int32_t StopTransform() override { throw std::runtime_error("boom"); }
};

TDelphiDirectXPluginBase* MakeFailingEffect() { return new FailingEffect(); }

}  // namespace

// The throwing transform must leave the buffer as it was. The throwing getter reads as 0.0f, and
// freeing still succeeds.
TEST_F(Exports, FailuresInsideSlotsBecomeFailureResults) {
  RegisterEffect("F", "f", "f", "f", kCorvaneEffectCLSID, kCorvanePropertiesCLSID,
                 &MakeFailingEffect, nullptr);
  CorvaneEffect e = DelphiCreateEffect();
  ASSERT_NE(e, nullptr);
  const CorvaneWaveFormat f{3, 2, 44100, 0, 8, 32, 0};
  float buffer[4] = {1, 2, 3, 4};
  EXPECT_NE(DelphiTransformInPlace(e, buffer, 2), 0);
  EXPECT_EQ(buffer[0], 1.0f);
  EXPECT_NE(DelphiSetInputFormat(e, &f), 0);
  EXPECT_NE(DelphiSetParameter(e, 1, 0.5f), 0);
  EXPECT_EQ(DelphiGetParameter(e, 1), 0.0f);
  EXPECT_NE(DelphiStopTransform(e), 0);
  EXPECT_EQ(DelphiFreeEffect(e), 0);
}

TEST_F(Exports, DiagnosticsDrainHandsOverEachReportOnceInOrder) {
  RegisterWithEditor();
  struct Seen {
    std::vector<std::string> messages;
    // A sink with the C calling convention the drain expects; context carries the Seen that
    // collects each message in order.
    static void CORVANE_CALL Take(const char* message, void* context) {
      static_cast<Seen*>(context)->messages.emplace_back(message);
    }
  };
  // A buffer the transform leaves alone says so: a format whose samples
  // cannot be converted (8-bit), twice; then a good one, which reports
  // nothing.
  CorvaneEffect effect = DelphiCreateEffect();
  ASSERT_NE(effect, nullptr);
  CorvaneWaveFormat format{0x55, 2, 44100, 44100 * 2, 2, 8, 0};
  DelphiSetInputFormat(effect, &format);
  std::uint8_t bytes[128] = {};
  // The transform still returns success for an unconvertible format, but each of the two calls
  // files one diagnostic.
  EXPECT_EQ(DelphiTransformInPlace(effect, bytes, 64), 0);
  EXPECT_EQ(DelphiTransformInPlace(effect, bytes, 32), 0);
  format = CorvaneWaveFormat{CORVANE_WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 44100 * 8, 8, 32, 0};
  ASSERT_EQ(DelphiSetInputFormat(effect, &format), 0);
  float samples[128] = {};
  EXPECT_EQ(DelphiTransformInPlace(effect, samples, 64), 0);
  DelphiFreeEffect(effect);

  Seen seen;
  // The drain's result is the number of reports lost to overflow, none here; the good float
  // transform added nothing.
  EXPECT_EQ(CorvaneDrainDiagnostics(&Seen::Take, &seen), 0);
  EXPECT_EQ(seen.messages,
            std::vector<std::string>(2,
                                     "the input format's samples cannot be converted safely; the "
                                     "buffer was left unprocessed"));
  // The unconvertible buffer was left exactly as it was, all zeros.
  for (std::uint8_t b : bytes) ASSERT_EQ(b, 0);

  // Drained once: a second drain has nothing. Beyond the ring's 256 the
  // oldest are counted as lost; a null sink forgets.
  seen.messages.clear();
  EXPECT_EQ(CorvaneDrainDiagnostics(&Seen::Take, &seen), 0);
  EXPECT_TRUE(seen.messages.empty());
  // 300 reports into a ring of 256 overwrite the oldest 300 - 256 = 44, which are exactly the 44
  // "old" ones. So the drain returns 44 and delivers 256 "new".
  for (int i = 0; i < 300; ++i) platform::ReportDiagnostic(i < 44 ? "old" : "new");
  EXPECT_EQ(CorvaneDrainDiagnostics(&Seen::Take, &seen), 44);
  EXPECT_EQ(seen.messages, std::vector<std::string>(256, "new"));
  platform::ReportDiagnostic("forgotten");
  // A null sink still empties the ring, so the drain after it delivers nothing.
  EXPECT_EQ(CorvaneDrainDiagnostics(nullptr, nullptr), 0);
  seen.messages.clear();
  CorvaneDrainDiagnostics(&Seen::Take, &seen);
  EXPECT_TRUE(seen.messages.empty());
}
