#include "registration.h"

#include "platform/diagnostics.h"

namespace corvane {
namespace {
// Built on first use: the registration runs from the library's load-time
// constructor, which may come before this file's static initialisers.
TEffectRegistration& Record() {
  static TEffectRegistration record;
  return record;
}
bool gRegistered = false;  // constant-initialised
}  // namespace

void RegisterEffect(const char* name, const char* description, const char* helpFile,
                    const char* propertiesName, const char* effectCLSID, const char* propertiesCLSID,
                    EffectClass effectClass, EditorClass editorClass) {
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
  platform::ReportDiagnostic(kNotRegisteredMessage);
  return false;
}

void ReleaseRegistration() {
  EditorCache& cache = TheEditorCache();
  if (cache.cachedEditor != nullptr && !cache.handedOut) delete cache.cachedEditor;
  cache = EditorCache{};
  Record() = TEffectRegistration{};
  gRegistered = false;
}

EditorCache& TheEditorCache() {
  static EditorCache cache;
  return cache;
}

}  // namespace corvane
