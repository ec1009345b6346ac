// The 23 exported functions and the diagnostics drain. Each one applies
// the floating-point mask first, then either reads the registration or
// forwards to a virtual operation of the effect. Nothing escapes as an exception: every failure
// becomes the export's failure result and leaves the caller's buffers untouched.
#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>

#include "corvane/CorvaneX20.h"
#include "corvane/corvane_diagnostics.h"
#include "host/plugin_base.h"
#include "host/registration.h"
#include "platform/diagnostics.h"
#include "platform/fp_mask.h"
#include "platform/guid_text.h"

using corvane::kRefused;
using corvane::TDelphiDirectXPluginBase;

namespace {

TDelphiDirectXPluginBase* AsEffect(CorvaneEffect effect) {
  return static_cast<TDelphiDirectXPluginBase*>(effect);
}

// Runs `body` and turns any escaping failure into `failure`.
template <typename Result, typename Body>
Result Guarded(Result failure, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    corvane::platform::ReportDiagnostic("an export failed; the call had no effect");
    return failure;
  }
}

// The string copy rule: at most maxLength characters, then a zero byte.
int32_t CopyText(const std::string& text, char* buffer, int32_t maxLength) {
  if (buffer == nullptr) return kRefused;
  const std::size_t n = maxLength <= 0 ? 0 : std::min<std::size_t>(text.size(), maxLength);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return 0;
}

int32_t CopyClsid(const std::string& text, void* guid16) {
  if (guid16 == nullptr) return kRefused;
  const auto bytes = corvane::platform::ParseGuidText(text);
  if (!bytes) return kRefused;
  std::memcpy(guid16, bytes->data(), bytes->size());
  return 0;
}

// Body of the identity exports: mask, registration check, copy.
template <typename Copy>
int32_t RegisteredCopy(Copy&& copy) {
  corvane::platform::ApplyFloatingPointMask();
  return Guarded<int32_t>(kRefused, [&]() -> int32_t {
    if (!corvane::CheckRegistered()) return kRefused;
    return copy(corvane::EffectRegistration());
  });
}

// Body of the per-effect exports: mask, null check, forward.
template <typename Result, typename Forward>
Result PerEffect(CorvaneEffect effect, Result failure, Forward&& forward) {
  corvane::platform::ApplyFloatingPointMask();
  if (effect == nullptr) return failure;
  return Guarded<Result>(failure, [&]() -> Result { return forward(*AsEffect(effect)); });
}

}  // namespace

extern "C" {

int32_t DelphiDDXSDKVersion(void) {
  corvane::platform::ApplyFloatingPointMask();
  return 400;
}

int32_t DelphiEffectCLSID(void* guid16) {
  return RegisteredCopy([&](const auto& r) { return CopyClsid(r.EffectCLSID, guid16); });
}

int32_t DelphiPropertiesCLSID(void* guid16) {
  return RegisteredCopy([&](const auto& r) { return CopyClsid(r.PropertiesCLSID, guid16); });
}

int32_t DelphiEffectName(char* buffer, int32_t maxLength) {
  return RegisteredCopy([&](const auto& r) { return CopyText(r.Name, buffer, maxLength); });
}

int32_t DelphiEffectDesc(char* buffer, int32_t maxLength) {
  return RegisteredCopy([&](const auto& r) { return CopyText(r.Description, buffer, maxLength); });
}

int32_t DelphiEffectHelpFile(char* buffer, int32_t maxLength) {
  return RegisteredCopy([&](const auto& r) { return CopyText(r.HelpFile, buffer, maxLength); });
}

int32_t DelphiPropertiesName(char* buffer, int32_t maxLength) {
  return RegisteredCopy(
      [&](const auto& r) { return CopyText(r.PropertiesName, buffer, maxLength); });
}

CorvaneEffect DelphiCreateEffect(void) {
  corvane::platform::ApplyFloatingPointMask();
  return Guarded<CorvaneEffect>(nullptr, []() -> CorvaneEffect {
    if (!corvane::CheckRegistered()) return nullptr;
    const auto create = corvane::EffectRegistration().EffectClassRef;
    return create != nullptr ? static_cast<CorvaneEffect>(create()) : nullptr;
  });
}

int32_t DelphiFreeEffect(CorvaneEffect effect) {
  corvane::platform::ApplyFloatingPointMask();
  return Guarded<int32_t>(kRefused, [&]() -> int32_t {
    delete AsEffect(effect);
    return 0;
  });
}

int32_t DelphiCheckInputFormat(CorvaneEffect effect, const void* waveFormat) {
  if (waveFormat == nullptr) return corvane::kFalse32;
  return PerEffect<int32_t>(effect, corvane::kFalse32,
                            [&](auto& e) { return e.CheckInputFormat(waveFormat); });
}

int32_t DelphiSetInputFormat(CorvaneEffect effect, const void* waveFormat) {
  if (waveFormat == nullptr) return kRefused;
  return PerEffect<int32_t>(effect, kRefused,
                            [&](auto& e) { return e.SetInputFormat(waveFormat); });
}

int32_t DelphiSetParameter(CorvaneEffect effect, int32_t index, float value) {
  return PerEffect<int32_t>(effect, kRefused, [&](auto& e) {
    return TDelphiDirectXPluginBase::ValidIndex(index) ? e.SetParameter(index, value) : kRefused;
  });
}

float DelphiGetParameter(CorvaneEffect effect, int32_t index) {
  return PerEffect<float>(effect, 0.0f, [&](auto& e) {
    return TDelphiDirectXPluginBase::ValidIndex(index) ? e.GetParameter(index) : 0.0f;
  });
}

int32_t DelphiGetParamsDirty(CorvaneEffect effect) {
  return PerEffect<int32_t>(effect, corvane::kFalse32, [](auto& e) { return e.GetParamsDirty(); });
}

int32_t DelphiSetParamsDirty(CorvaneEffect effect, int32_t dirty) {
  return PerEffect<int32_t>(effect, kRefused, [&](auto& e) {
    e.SetParamsDirty(dirty);
    return 0;
  });
}

int32_t DelphiStartTransform(CorvaneEffect effect) {
  return PerEffect<int32_t>(effect, kRefused, [](auto& e) { return e.StartTransform(); });
}

int32_t DelphiTransformInPlace(CorvaneEffect effect, void* buffer, int32_t frames) {
  if (buffer == nullptr && frames > 0) return kRefused;
  return PerEffect<int32_t>(effect, kRefused,
                            [&](auto& e) { return e.TransformInPlace(buffer, frames); });
}

int32_t DelphiStopTransform(CorvaneEffect effect) {
  return PerEffect<int32_t>(effect, kRefused, [](auto& e) { return e.StopTransform(); });
}

int32_t DelphiGetEditorSize(int32_t* width, int32_t* height) {
  corvane::platform::ApplyFloatingPointMask();
  if (width == nullptr || height == nullptr) return kRefused;
  return Guarded<int32_t>(kRefused, [&]() -> int32_t {
    auto& cache = corvane::TheEditorCache();
    if (cache.width == -1) {
      const auto create =
          corvane::EffectRegistered() ? corvane::EffectRegistration().EditorClassRef : nullptr;
      if (create == nullptr) return kRefused;  // nothing to measure
      corvane::TEditorWindow* editor = create();
      editor->SetVisible(false);
      cache.cachedEditor = editor;
      cache.handedOut = false;
      cache.width = editor->ClientWidth();
      cache.height = editor->ClientHeight();
    }
    *width = cache.width;
    *height = cache.height;
    return 0;
  });
}

int32_t DelphiCreateEditor(int32_t /*unused*/, intptr_t parentWindow, intptr_t* editorWindow,
                           void** editorObject) {
  corvane::platform::ApplyFloatingPointMask();
  if (editorWindow == nullptr || editorObject == nullptr) return kRefused;
  return Guarded<int32_t>(kRefused, [&]() -> int32_t {
    if (!corvane::CheckRegistered()) return kRefused;
    const auto create = corvane::EffectRegistration().EditorClassRef;
    auto& cache = corvane::TheEditorCache();
    // A new editor is released to the shell only when everything worked.
    std::unique_ptr<corvane::TEditorWindow> fresh;
    const bool cached = cache.cachedEditor != nullptr && !cache.handedOut;
    if (!cached) {
      if (create == nullptr) return kRefused;  // this library has no editor
      fresh.reset(create());
    }
    corvane::TEditorWindow* editor = cached ? cache.cachedEditor : fresh.get();
    editor->SetVisible(false);
    // No window for this parent: nothing is handed out or written; a
    // measured editor stays in the cache for the next attempt.
    if (!editor->SetParentWindow(parentWindow)) return kRefused;
    editor->SetPosition(0, 0);
    editor->SetVisible(true);
    const intptr_t handle = editor->WindowHandle();
    if (cached) cache.handedOut = true;
    fresh.release();
    *editorWindow = handle;
    *editorObject = editor;
    return 0;
  });
}

int32_t DelphiConnectEditor(CorvaneEffect effect, void* editor) {
  return PerEffect<int32_t>(effect, kRefused, [&](auto& e) {
    return e.ConnectEditor(static_cast<corvane::TEditorWindow*>(editor));
  });
}

int32_t DelphiFocusEditor(CorvaneEffect effect) {
  return PerEffect<int32_t>(effect, kRefused, [](auto& e) { return e.FocusEditor(); });
}

int32_t DelphiDestroyEditor(CorvaneEffect effect) {
  return PerEffect<int32_t>(effect, kRefused, [](auto& e) -> int32_t {
    // Detach first, so that no parameter notification reaches the editor
    // while it is being destroyed.
    corvane::TEditorWindow* editor = e.TakeEditor();
    if (editor != nullptr) {
      editor->SetEnabled(false);
      editor->SetVisible(false);
      // A window with a thread of its own stops it here; nothing touches
      // the native window after this.
      editor->ReleaseWindow();
      delete editor;
    }
    return 0;
  });
}

}  // extern "C"

#ifndef _WIN32
// The Linux library's drain of its diagnostics (corvane_diagnostics.h); the
// Windows library exports the 23 alone.
extern "C" CORVANE_EXPORT int32_t CorvaneDrainDiagnostics(CorvaneDiagnosticSink sink,
                                                          void* context) {
  corvane::platform::ApplyFloatingPointMask();
  const std::uint64_t lost = corvane::platform::DrainDiagnostics([&](const char* message) {
    if (sink != nullptr) sink(message, context);
  });
  return static_cast<int32_t>(std::min<std::uint64_t>(lost, INT32_MAX));
}
#endif
