// The library-wide registration of the one effect class: its identity texts,
// the effect class and the editor class, and the editor measured for the
// shell. Filled once at library load, released at unload.
//
// Threads: written at load and unload only; read by the exports on the
// shell's threads.
//
// Teardown: the record is never destroyed by the runtime (unload empties
// it), so it is valid whatever order the runtime tears the library down in.
#pragma once

#include <string>

#include "host/plugin_base.h"

namespace corvane {

// An effect class: constructs one effect object.
using EffectClass = TDelphiDirectXPluginBase* (*)();

struct TEffectRegistration {
  std::string Name;
  std::string Description;
  std::string HelpFile;
  std::string PropertiesName;
  std::string EffectCLSID;      // GUID registry text
  std::string PropertiesCLSID;  // GUID registry text
  EffectClass EffectClassRef = nullptr;
  EditorClass EditorClassRef = nullptr;  // none until the library has an editor
};

// The message that an export reports when nothing was registered.
inline constexpr const char* kNotRegisteredMessage = "You have not called RegisterEffect";

// Copies the six texts and stores the two classes; the last call wins.
void RegisterEffect(const char* name, const char* description, const char* helpFile,
                    const char* propertiesName, const char* effectCLSID,
                    const char* propertiesCLSID, EffectClass effectClass, EditorClass editorClass);

const TEffectRegistration& EffectRegistration();
bool EffectRegistered();

// The registration check of the exports: true when registered. Otherwise,
// on Windows, kNotRegisteredMessage in a modal message box, then the
// process ends with exit code 1; elsewhere the message goes to the
// diagnostic sink and the result is false (the process goes on, and no
// window is shown).
bool CheckRegistered();

// Destroys a measured editor that was never handed out and empties the
// cache's reference to it (the measured size stays). Safe to call again.
// The library runs it at exit and unload, before the statics the editor
// used are destroyed.
void DestroyMeasuredEditor();

// Library unload: destroys a measured editor that was never handed out and
// releases the registration (EffectRegistered becomes false).
void ReleaseRegistration();

// The editor cache of the exports.
struct TEditorCache {
  TEditorWindow* cachedEditor = nullptr;
  std::int32_t width = -1;  // -1: not measured yet
  std::int32_t height = -1;
  bool handedOut = false;
};
TEditorCache& TheEditorCache();

}  // namespace corvane
