// A shell like any host's: opens the built library at run time and drives
// the exports in the documented order, checking their results.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "corvane/CorvaneX20.h"
#include "support/wave_format.h"

namespace {

// The library's functions, looked up by name.
struct Library {
  void* handle = nullptr;
  decltype(&DelphiDDXSDKVersion) version = nullptr;
  decltype(&DelphiEffectCLSID) effectClsid = nullptr;
  decltype(&DelphiPropertiesCLSID) propertiesClsid = nullptr;
  decltype(&DelphiEffectName) name = nullptr;
  decltype(&DelphiEffectDesc) desc = nullptr;
  decltype(&DelphiEffectHelpFile) helpFile = nullptr;
  decltype(&DelphiPropertiesName) propertiesName = nullptr;
  decltype(&DelphiCreateEffect) create = nullptr;
  decltype(&DelphiFreeEffect) free = nullptr;
  decltype(&DelphiCheckInputFormat) checkFormat = nullptr;
  decltype(&DelphiSetInputFormat) setFormat = nullptr;
  decltype(&DelphiSetParameter) setParameter = nullptr;
  decltype(&DelphiGetParameter) getParameter = nullptr;
  decltype(&DelphiGetParamsDirty) getDirty = nullptr;
  decltype(&DelphiSetParamsDirty) setDirty = nullptr;
  decltype(&DelphiStartTransform) start = nullptr;
  decltype(&DelphiTransformInPlace) transform = nullptr;
  decltype(&DelphiStopTransform) stop = nullptr;
  decltype(&DelphiGetEditorSize) editorSize = nullptr;
  decltype(&DelphiCreateEditor) createEditor = nullptr;
  decltype(&DelphiConnectEditor) connectEditor = nullptr;
  decltype(&DelphiFocusEditor) focusEditor = nullptr;
  decltype(&DelphiDestroyEditor) destroyEditor = nullptr;

  // Bind turns dlsym's void* into the field's own function-pointer type, and streams the symbol so
  // a failure names the missing export. Because ASSERT_NE returns only from Bind, one missing
  // symbol leaves that field null but lets the caller keep binding the rest.
  template <typename F>
  void Bind(F& f, const char* symbol) {
    f = reinterpret_cast<F>(dlsym(handle, symbol));
    ASSERT_NE(f, nullptr) << symbol;
  }
};

class Shell : public ::testing::Test {
 protected:
  // The library is loaded once for the whole suite and shared through the static lib. RTLD_NOW
  // resolves every undefined symbol at dlopen, so a broken dependency fails here rather than at a
  // later call.
  static void SetUpTestSuite() {
    const char* path = std::getenv("CORVANE_LIBRARY");
    ASSERT_NE(path, nullptr) << "CORVANE_LIBRARY names the library to load";
    lib.handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    lib.Bind(lib.version, "DelphiDDXSDKVersion");
    lib.Bind(lib.effectClsid, "DelphiEffectCLSID");
    lib.Bind(lib.propertiesClsid, "DelphiPropertiesCLSID");
    lib.Bind(lib.name, "DelphiEffectName");
    lib.Bind(lib.desc, "DelphiEffectDesc");
    lib.Bind(lib.helpFile, "DelphiEffectHelpFile");
    lib.Bind(lib.propertiesName, "DelphiPropertiesName");
    lib.Bind(lib.create, "DelphiCreateEffect");
    lib.Bind(lib.free, "DelphiFreeEffect");
    lib.Bind(lib.checkFormat, "DelphiCheckInputFormat");
    lib.Bind(lib.setFormat, "DelphiSetInputFormat");
    lib.Bind(lib.setParameter, "DelphiSetParameter");
    lib.Bind(lib.getParameter, "DelphiGetParameter");
    lib.Bind(lib.getDirty, "DelphiGetParamsDirty");
    lib.Bind(lib.setDirty, "DelphiSetParamsDirty");
    lib.Bind(lib.start, "DelphiStartTransform");
    lib.Bind(lib.transform, "DelphiTransformInPlace");
    lib.Bind(lib.stop, "DelphiStopTransform");
    lib.Bind(lib.editorSize, "DelphiGetEditorSize");
    lib.Bind(lib.createEditor, "DelphiCreateEditor");
    lib.Bind(lib.connectEditor, "DelphiConnectEditor");
    lib.Bind(lib.focusEditor, "DelphiFocusEditor");
    lib.Bind(lib.destroyEditor, "DelphiDestroyEditor");
  }
  static void TearDownTestSuite() {
    if (lib.handle != nullptr) dlclose(lib.handle);
    // Resetting to Library{} nulls every function pointer, so nothing keeps an address into the
    // unloaded library.
    lib = Library{};
  }
  static inline Library lib;
};

}  // namespace

TEST_F(Shell, IdentityQueries) {
  EXPECT_EQ(lib.version(), 400);

  struct Text {
    decltype(&DelphiEffectName) fn;
    const char* full;
  };
  // Each text export is called with four limits. For "Corvane" (7 characters) and max 3, n is 3,
  // so the buffer must read "Cor" and buffer[4] must still hold '#'. The export writes at most max
  // characters plus a terminator, and returns 0 even when it truncates. The 256-byte buffer leaves
  // room for max 200 plus the terminator.
  for (const Text t :
       {Text{lib.name, "Corvane"}, Text{lib.desc, "a vocal remover / isolator plug-in"},
        Text{lib.helpFile, "Corvane.htm"}, Text{lib.propertiesName, "Corvane_Settings"}}) {
    const std::string full = t.full;
    for (int max : {0, 3, static_cast<int>(full.size()), 200}) {
      char buffer[256];
      std::memset(buffer, '#', sizeof buffer);
      EXPECT_EQ(t.fn(buffer, max), 0);
      const std::size_t n = std::min<std::size_t>(full.size(), max);
      EXPECT_EQ(std::string(buffer), full.substr(0, n)) << "max " << max;
      EXPECT_EQ(buffer[n + 1], '#') << "wrote past the terminator";
    }
  }

  // Each array holds 16 bytes for the identifier plus one sentinel byte. The sentinel catches a
  // write past the sixteenth byte.
  unsigned char effect[17], page[17];
  std::memset(effect, 0xEE, sizeof effect);
  std::memset(page, 0xEE, sizeof page);
  EXPECT_EQ(lib.effectClsid(effect), 0);
  EXPECT_EQ(lib.propertiesClsid(page), 0);
  EXPECT_EQ(effect[16], 0xEE);
  EXPECT_EQ(page[16], 0xEE);
  EXPECT_NE(std::memcmp(effect, page, 16), 0);
  // Freshly generated identifiers: version 4, variant 10xx.
  for (const unsigned char* g : {effect, page}) {
    EXPECT_EQ(g[7] >> 4, 4);
    EXPECT_EQ(g[8] >> 6, 2);
    // Requiring more than 8 distinct byte values out of 16 stops a constant or mostly-zero pattern
    // from passing the two bit checks above.
    EXPECT_GT(std::set<unsigned char>(g, g + 16).size(), 8u);
  }
}

TEST_F(Shell, FormatsParametersAndDirtyFlag) {
  CorvaneEffect e = lib.create();
  ASSERT_NE(e, nullptr);

  struct Case {
    int tag, channels, bits;
    int32_t accepted;
  };
  // Only two-channel 16-bit tag 1 and two-channel 32-bit tag 3 are accepted, reported as -1. Mono,
  // three or zero channels, 24 bits, tag 3 at 16 bits and an unlisted tag are all refused with 0.
  for (const Case c :
       {Case{1, 2, 16, -1}, Case{3, 2, 32, -1}, Case{1, 1, 16, 0}, Case{1, 2, 24, 0},
        Case{3, 2, 16, 0}, Case{1, 3, 16, 0}, Case{1, 0, 16, 0}, Case{0xFFFE, 2, 16, 0}}) {
    const CorvaneWaveFormat f = MakeWaveFormat(c.tag, c.channels, 44100, c.bits);
    EXPECT_EQ(lib.checkFormat(e, &f), c.accepted) << c.tag << "/" << c.channels << "/" << c.bits;
  }
  const CorvaneWaveFormat stereo = MakeWaveFormat(3, 2, 44100, 32);
  EXPECT_EQ(lib.setFormat(e, &stereo), 0);

  // These are the sixteen defaults of a fresh effect. Exact float equality holds because each
  // value must come back exactly as it was stored.
  const float defaults[] = {0.0f, 0.5f, 1.0f, 0.25f, 1.0f, 0.2f, 0.6f, 0.6f,
                            0.6f, 0.0f, 0.5f, 0.25f, 0.2f, 0.3f, 0.3f, 0.3f};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(lib.getParameter(e, i), defaults[i]) << i;
  // A new effect starts dirty. setDirty(0) clears the flag and setParameter sets it again. Any
  // nonzero argument, 5 here, reads back as -1.
  EXPECT_EQ(lib.getDirty(e), -1);
  EXPECT_EQ(lib.setDirty(e, 0), 0);
  EXPECT_EQ(lib.getDirty(e), 0);
  EXPECT_EQ(lib.setParameter(e, 0, 0.51f), 0);
  EXPECT_EQ(lib.getParameter(e, 0), 0.51f);
  EXPECT_EQ(lib.getDirty(e), -1);
  EXPECT_EQ(lib.setDirty(e, 5), 0);
  EXPECT_EQ(lib.getDirty(e), -1);
  // Indices outside the settable range are refused with a nonzero result. Reading an unknown index
  // yields 0.0 rather than failing.
  EXPECT_NE(lib.setParameter(e, 32, 1.0f), 0);
  EXPECT_NE(lib.setParameter(e, -1, 1.0f), 0);
  EXPECT_EQ(lib.getParameter(e, 99), 0.0f);

  EXPECT_EQ(lib.start(e), 0);
  float buffer[8] = {};
  // 8 floats hold 4 interleaved stereo frames.
  EXPECT_EQ(lib.transform(e, buffer, 4), 0);
  EXPECT_EQ(lib.stop(e), 0);
  EXPECT_EQ(lib.destroyEditor(e), 0);
  EXPECT_EQ(lib.free(e), 0);
  // Destroying with no editor connected, and freeing a null effect, are both accepted with 0.
  EXPECT_EQ(lib.free(nullptr), 0);
}

namespace {

// Pointer gestures and the description of a headless editor.
void ClickAt(CorvaneHeadlessEditor* r, int x, int y) {
  // Kind 0 followed by kind 2 at the same point makes a complete click. The ASSERTs end only this
  // helper on failure.
  ASSERT_EQ(r->Mouse(r, 0, 0, x, y), 0);
  ASSERT_EQ(r->Mouse(r, 2, 0, x, y), 0);
}
std::string Describe(CorvaneHeadlessEditor* r) {
  // The first call, with a null buffer, returns the length needed. The second call gets that
  // length as its limit, in a buffer one byte longer for the terminator, and must report the same
  // count written.
  std::string text(static_cast<std::size_t>(r->Describe(r, nullptr, 0)), '#');
  std::vector<char> buffer(text.size() + 1, '#');
  EXPECT_EQ(r->Describe(r, buffer.data(), static_cast<int32_t>(text.size())),
            static_cast<int32_t>(text.size()));
  return buffer.data();
}

}  // namespace

// The editor as a shell sees it: measured, created headless, connected,
// clicked, told of host changes, focused and destroyed through the exports.
TEST_F(Shell, TheEditorThroughTheExports) {
  // Presetting -5 makes a call that leaves the outputs untouched fail the checks. The second call
  // shows measuring can be repeated.
  int32_t w = -5, h = -5;
  ASSERT_EQ(lib.editorSize(&w, &h), 0);
  EXPECT_EQ(w, 783);
  EXPECT_EQ(h, 289);
  EXPECT_EQ(lib.editorSize(&w, &h), 0);

  // No window backend for a native parent in this build: refused cleanly.
  intptr_t window = 77;
  void* object = &window;
  // A nonzero parent is refused, and both out-parameters must keep their prior values.
  EXPECT_NE(lib.createEditor(0, 0x5EED, &window, &object), 0);
  EXPECT_EQ(window, 77);
  EXPECT_EQ(object, &window);

  // Parent 0 gives a headless editor. window receives the CorvaneHeadlessEditor, and object
  // receives the handle that connectEditor takes.
  ASSERT_EQ(lib.createEditor(0, 0, &window, &object), 0);
  ASSERT_NE(window, 0);
  auto* r = reinterpret_cast<CorvaneHeadlessEditor*>(window);
  // The size field must match this build's struct, which checks that the header and the library
  // agree on the layout.
  EXPECT_EQ(r->size, static_cast<int32_t>(sizeof(CorvaneHeadlessEditor)));
  EXPECT_EQ(r->width, 783);
  EXPECT_EQ(r->height, 289);
  EXPECT_NE(r->Mouse(r, 3, 0, 0, 0), 0);  // no such kind of pointer input

  CorvaneEffect e = lib.create();
  ASSERT_EQ(lib.setParameter(e, 10, 0.0f), 0);  // TrackLow: C2
  // Connecting makes the editor show the effect's current values, so the readout reflects
  // parameter 10 set before the connection.
  ASSERT_EQ(lib.connectEditor(e, object), 0);
  std::string state = Describe(r);
  EXPECT_NE(state.find("\"readout\":\"C2 to A3 (65 to 220 Hz)\""), std::string::npos) << state;
  EXPECT_NE(state.find("\"rbModeRemove\":\"rlbUpOn\""), std::string::npos) << state;

  const uint32_t* pixels = r->Pixels(r);
  ASSERT_NE(pixels, nullptr);
  // The frame is copied because the buffer is read again after the click, from a freshly fetched
  // pointer.
  const std::vector<uint32_t> before(pixels, pixels + 783 * 289);
  // The flag is cleared first, so the click is seen to set it the way a host edit would.
  lib.setDirty(e, 0);
  ClickAt(r, 70 + 12, 80 + 17);  // the Isolate button
  EXPECT_EQ(lib.getParameter(e, 0), 1.0f);
  EXPECT_EQ(lib.getDirty(e), -1);
  pixels = r->Pixels(r);
  EXPECT_NE(std::vector<uint32_t>(pixels, pixels + 783 * 289), before);

  // A host-side change must reach the connected editor's description.
  ASSERT_EQ(lib.setParameter(e, 1, 0.75f), 0);  // the host moves the Gain knob
  state = Describe(r);
  EXPECT_NE(state.find("\"rkGain\":{\"value\":0.75,\"enabled\":true}"), std::string::npos) << state;
  EXPECT_NE(state.find("\"labNodeTop1\":\"+10db\""), std::string::npos) << state;
  EXPECT_EQ(lib.focusEditor(e), 0);
  EXPECT_EQ(lib.destroyEditor(e), 0);
  EXPECT_EQ(lib.destroyEditor(e), 0);  // nothing connected any more

  // An editor whose effect is freed first reaches nothing when clicked; a
  // second effect then takes it and destroys it.
  ASSERT_EQ(lib.createEditor(0, 0, &window, &object), 0);
  r = reinterpret_cast<CorvaneHeadlessEditor*>(window);
  // Freeing the connected effect must leave the editor's clicks reaching nothing. After
  // reconnecting to e, the gain still reads 0.75, so the click on the knob changed no effect.
  CorvaneEffect first = lib.create();
  ASSERT_EQ(lib.connectEditor(first, object), 0);
  ASSERT_EQ(lib.free(first), 0);
  ClickAt(r, 70 + 12, 80 + 17);
  ClickAt(r, 23 + 47, 176 + 42);  // the Gain knob
  ASSERT_EQ(lib.connectEditor(e, object), 0);
  state = Describe(r);  // the values of the effect it shows now
  EXPECT_NE(state.find("\"rkGain\":{\"value\":0.75,"), std::string::npos) << state;
  EXPECT_EQ(lib.destroyEditor(e), 0);
  EXPECT_EQ(lib.free(e), 0);
}

namespace {

// A sine in each channel (amplitude 0 silences a channel), 44.1 kHz float.
std::vector<float> Tone(double hz, float left, float right, std::size_t frames) {
  // Samples are interleaved: the left channel at even indices and the right at odd.
  std::vector<float> x(2 * frames);
  for (std::size_t t = 0; t < frames; ++t) {
    const float v = static_cast<float>(std::sin(2.0 * 3.14159265358979 * hz * t / 44100.0));
    x[2 * t] = left * v;
    x[2 * t + 1] = right * v;
  }
  return x;
}

// Level of the output once the stream has settled (the first 16384 frames
// hold the latency and the first frames).
double SettledRms(const std::vector<float>& x) {
  double sum = 0.0;
  std::size_t n = 0;
  // The first 16384 frames (32768 samples) are skipped, and both channels are pooled. With no more
  // frames than that, n stays 0 and the result is NaN.
  for (std::size_t i = 2 * 16384; i < x.size(); ++i, ++n) sum += double(x[i]) * x[i];
  return std::sqrt(sum / static_cast<double>(n));
}

}  // namespace

// What the parameter values do, seen from the shell: the switch threshold
// and the band edges derived from parameters 3 and 4.
TEST_F(Shell, SwitchThresholdAndBandEdgesShowInTheAudio) {
  struct Case {
    const char* what;
    int index;
    float value;
    double hz;
    float left, right;
    bool passes;
  };
  // Each case sets one parameter on a fresh effect and leaves the rest at their defaults. The pair
  // of mode cases brackets the switch point between 0.5 and 0.51.
  const Case cases[] = {
      {"mode 0.5 is Remove: a left-only tone passes", 0, 0.5f, 1000.0, 0.5f, 0.0f, true},
      {"mode 0.51 is Isolate: a left-only tone is silenced", 0, 0.51f, 1000.0, 0.5f, 0.0f, false},
      {"default band: a centred 400 Hz tone is removed", 1, 0.5f, 400.0, 0.5f, 0.5f, false},
      {"bass edge 800 Hz: the 400 Hz tone lies below the band", 3, 1.0f, 400.0, 0.5f, 0.5f, true},
      {"treble edge 2000 Hz: a centred 3 kHz tone lies above it", 4, 0.0f, 3000.0, 0.5f, 0.5f,
       true},
  };
  for (const Case& c : cases) {
    CorvaneEffect e = lib.create();
    const CorvaneWaveFormat f = MakeWaveFormat(3, 2, 44100, 32);
    ASSERT_EQ(lib.setFormat(e, &f), 0);
    ASSERT_EQ(lib.setParameter(e, c.index, c.value), 0);
    lib.start(e);
    constexpr std::size_t kBuffer = 8192;
    // 8 blocks of 8192 frames. Each block advances at by 2*kBuffer floats because the samples are
    // interleaved.
    std::vector<float> audio = Tone(c.hz, c.left, c.right, 8 * kBuffer);
    // The input level is taken before the in-place transform overwrites audio.
    const double inRms = SettledRms(audio);
    for (std::size_t at = 0; at < audio.size(); at += 2 * kBuffer) {
      ASSERT_EQ(lib.transform(e, audio.data() + at, kBuffer), 0);
    }
    lib.stop(e);
    lib.free(e);
    // A ratio within 0.02 of 1 counts as passing the signal. Below 0.01 counts as removing it. For
    // the left-only 0.5 tone, the pooled input RMS is about 0.25, because the silent right channel
    // halves the mean square.
    const double ratio = SettledRms(audio) / inRms;
    if (c.passes) {
      EXPECT_NEAR(ratio, 1.0, 0.02) << c.what;
    } else {
      EXPECT_LT(ratio, 0.01) << c.what;
    }
  }
}
