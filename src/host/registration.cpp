#include "registration.h"

#include <new>
#include <utility>

#include "platform/diagnostics.h"
#if defined(_WIN32)
#  include "platform/fatal_message.h"
#endif

namespace corvane {
namespace {
// Built on first use: the registration runs from the library's load-time
// constructor, which may come before this file's static initialisers. It is
// never destroyed by the runtime: the library's unload releases what it
// holds, and depending on how the library was loaded that runs before or
// after the runtime destroys statics, so a destructible record could be
// written after its end.
TEffectRegistration& Record() {
  alignas(TEffectRegistration) static unsigned char storage[sizeof(TEffectRegistration)];
  static TEffectRegistration* record = new (storage) TEffectRegistration();
  return *record;
}
bool gRegistered = false;  // constant-initialised
}  // namespace

void RegisterEffect(const char* name, const char* description, const char* helpFile,
                    const char* propertiesName, const char* effectCLSID,
                    const char* propertiesCLSID, EffectClass effectClass, EditorClass editorClass) {
  Record().Name = name;
  Record().Description = description;
  Record().HelpFile = helpFile;
  Record().PropertiesName = propertiesName;
  Record().EffectCLSID = effectCLSID;
  Record().PropertiesCLSID = propertiesCLSID;
  Record().EffectClassRef = effectClass;
  Record().EditorClassRef = editorClass;
  gRegistered = true;
}

const TEffectRegistration& EffectRegistration() { return Record(); }

bool EffectRegistered() { return gRegistered; }

bool CheckRegistered() {
  if (gRegistered) return true;
#if defined(_WIN32)
  platform::ShowMessageAndExit(kNotRegisteredMessage, 1);
#else
  platform::ReportDiagnostic(kNotRegisteredMessage);
  return false;
#endif
}

void DestroyMeasuredEditor() {
  TEditorCache& cache = TheEditorCache();
  TEditorWindow* editor = cache.handedOut ? nullptr : cache.cachedEditor;
  cache.cachedEditor = nullptr;
  cache.handedOut = false;
  delete editor;
}

void ReleaseRegistration() {
  DestroyMeasuredEditor();
  TheEditorCache() = TEditorCache{};
  // Moved out, so that the texts' storage goes with `released` (assigning
  // empty texts would keep it, and the record itself is never destroyed).
  { const TEffectRegistration released = std::move(Record()); }
  Record() = TEffectRegistration{};
  gRegistered = false;
}

TEditorCache& TheEditorCache() {
  static TEditorCache cache;
  return cache;
}

}  // namespace corvane
