// CorvaneX20.dll as a shell meets it: loaded by name, its exports found by
// their plain names only, every export entered with the library's x87
// control word and the SSE exceptions masked, the measured editor released
// at unload without a window, a parent that is no window refused.
#include <gtest/gtest.h>

#include <windows.h>
#include <xmmintrin.h>

#include <cfloat>
#include <functional>
#include <string>

#include "corvane/CorvaneX20.h"

namespace {

constexpr const char* kNames[] = {
    "DelphiDDXSDKVersion",    "DelphiEffectCLSID",      "DelphiPropertiesCLSID",
    "DelphiEffectName",       "DelphiEffectDesc",       "DelphiEffectHelpFile",
    "DelphiPropertiesName",   "DelphiCreateEffect",     "DelphiFreeEffect",
    "DelphiCheckInputFormat", "DelphiSetInputFormat",   "DelphiSetParameter",
    "DelphiGetParameter",     "DelphiGetParamsDirty",   "DelphiSetParamsDirty",
    "DelphiStartTransform",   "DelphiTransformInPlace", "DelphiStopTransform",
    "DelphiGetEditorSize",    "DelphiCreateEditor",     "DelphiConnectEditor",
    "DelphiFocusEditor",      "DelphiDestroyEditor"};

// The x87 control word as loaded; bit 6 is reserved and reads as 1
// whatever was loaded, so it is left out.
std::uint16_t ControlWord() {
  std::uint16_t cw = 0;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  return cw & ~0x0040;
}

void SetControlWord(std::uint16_t cw) { __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(cw)); }

template <typename Function>
Function Get(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

class Dll : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryA("CorvaneX20.dll");
    ASSERT_NE(module_, nullptr) << "CorvaneX20.dll did not load (error " << GetLastError() << ")";
  }
  void TearDown() override {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  HMODULE module_ = nullptr;
};

}  // namespace

TEST(FloatArithmetic, RunsInSseLikeTheLinuxBuild) {
  // 0: float and double expressions are evaluated in their own type (SSE2),
  // not in the x87's extended registers.
  EXPECT_EQ(FLT_EVAL_METHOD, 0);
}

TEST_F(Dll, ExportsThePlainNamesAndNoDecoratedOnes) {
  const std::string decorated[] = {"DelphiSetParameter@12", "_DelphiSetParameter@12",
                                   "DelphiDDXSDKVersion@0", "_DelphiCreateEditor@16"};
  for (const char* name : kNames) EXPECT_NE(GetProcAddress(module_, name), nullptr) << name;
  for (const std::string& name : decorated)
    EXPECT_EQ(GetProcAddress(module_, name.c_str()), nullptr) << name;
}

TEST_F(Dll, EveryEntryLoadsTheLibraryControlWordAndMasksSse) {
  auto version = Get<decltype(&DelphiDDXSDKVersion)>(module_, "DelphiDDXSDKVersion");
  auto create = Get<decltype(&DelphiCreateEffect)>(module_, "DelphiCreateEffect");
  auto free = Get<decltype(&DelphiFreeEffect)>(module_, "DelphiFreeEffect");
  auto get = Get<decltype(&DelphiGetParameter)>(module_, "DelphiGetParameter");
  auto set = Get<decltype(&DelphiSetParameter)>(module_, "DelphiSetParameter");
  auto size = Get<decltype(&DelphiGetEditorSize)>(module_, "DelphiGetEditorSize");
  CorvaneEffect effect = create();
  ASSERT_NE(effect, nullptr);
  std::int32_t w = 0, h = 0;
  const std::pair<const char*, std::function<void()>> calls[] = {
      {"DelphiDDXSDKVersion", [&] { version(); }},
      {"DelphiGetParameter", [&] { get(effect, 1); }},
      {"DelphiSetParameter", [&] { set(effect, 1, 0.25f); }},
      {"DelphiGetEditorSize", [&] { size(&w, &h); }},
      {"DelphiFreeEffect (null)", [&] { free(nullptr); }},
  };
  for (const auto& [name, call] : calls) {
    SetControlWord(0x027F);                      // 53-bit precision, everything masked
    _mm_setcsr(0x1F80u & ~(0x0200u | 0x0080u));  // zero divide and invalid unmasked
    call();
    EXPECT_EQ(ControlWord(), 0x133F) << name;
    EXPECT_EQ(_mm_getcsr() & 0x1F80u, 0x1F80u) << name;
  }
  SetControlWord(0x037F);
  _mm_setcsr(0x1F80u);
  free(effect);
}

TEST(DllUnload, ReleasesAMeasuredEditorThatHasNoWindow) {
  for (int round = 0; round < 2; ++round) {
    HMODULE module = LoadLibraryA("CorvaneX20.dll");
    ASSERT_NE(module, nullptr);
    auto size = Get<decltype(&DelphiGetEditorSize)>(module, "DelphiGetEditorSize");
    std::int32_t w = 0, h = 0;
    ASSERT_EQ(size(&w, &h), 0);
    EXPECT_EQ(w, 783);
    EXPECT_EQ(h, 289);
    // The unload destroys the measured editor inside the loader's
    // notification; it must come back, and leave the library gone.
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(GetModuleHandleA("CorvaneX20.dll"), nullptr);
  }
}

TEST_F(Dll, AParentThatIsNoWindowIsRefusedAndNothingIsWritten) {
  auto createEditor = Get<decltype(&DelphiCreateEditor)>(module_, "DelphiCreateEditor");
  std::intptr_t handle = 77;
  void* object = &handle;
  EXPECT_NE(createEditor(0, 0x7FFF0010, &handle, &object), 0);
  EXPECT_EQ(handle, 77);
  EXPECT_EQ(object, &handle);
}
