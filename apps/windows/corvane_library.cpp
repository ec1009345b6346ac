/*
 * Loads the library and resolves each export by its plain name into the export table. The object
 * is usable only when every name resolved. On any failure, the module is freed, the table is
 * cleared and error_ keeps the reason, so Loaded stays false and the destructor has nothing to
 * free.
 */
#include "corvane_library.h"

#include <windows.h>

namespace corvane::host {

namespace {

// Looks up one export and casts it to the pointer type of its field, going through void* between
// the two function pointer types. Only the first missing name is recorded, so the message names
// that one while the later lookups still run.
template <typename Function>
bool Resolve(HMODULE module, const char* name, Function& out, std::string& error) {
  FARPROC address = GetProcAddress(module, name);
  if (address == nullptr) {
    if (error.empty()) error = std::string("the library has no export named ") + name;
    return false;
  }
  out = reinterpret_cast<Function>(reinterpret_cast<void*>(address));
  return true;
}

}  // namespace

CorvaneLibrary::CorvaneLibrary(const std::string& path) {
  HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr) {
    error_ = "LoadLibrary failed for " + path + " (error " + std::to_string(GetLastError()) + ")";
    return;
  }
  ExportTable& e = exports_;
  bool ok = true;
  ok &= Resolve(module, "DelphiDDXSDKVersion", e.DDXSDKVersion, error_);
  ok &= Resolve(module, "DelphiEffectCLSID", e.EffectCLSID, error_);
  ok &= Resolve(module, "DelphiPropertiesCLSID", e.PropertiesCLSID, error_);
  ok &= Resolve(module, "DelphiEffectName", e.EffectName, error_);
  ok &= Resolve(module, "DelphiEffectDesc", e.EffectDesc, error_);
  ok &= Resolve(module, "DelphiEffectHelpFile", e.EffectHelpFile, error_);
  ok &= Resolve(module, "DelphiPropertiesName", e.PropertiesName, error_);
  ok &= Resolve(module, "DelphiCreateEffect", e.CreateEffect, error_);
  ok &= Resolve(module, "DelphiFreeEffect", e.FreeEffect, error_);
  ok &= Resolve(module, "DelphiCheckInputFormat", e.CheckInputFormat, error_);
  ok &= Resolve(module, "DelphiSetInputFormat", e.SetInputFormat, error_);
  ok &= Resolve(module, "DelphiSetParameter", e.SetParameter, error_);
  ok &= Resolve(module, "DelphiGetParameter", e.GetParameter, error_);
  ok &= Resolve(module, "DelphiGetParamsDirty", e.GetParamsDirty, error_);
  ok &= Resolve(module, "DelphiSetParamsDirty", e.SetParamsDirty, error_);
  ok &= Resolve(module, "DelphiStartTransform", e.StartTransform, error_);
  ok &= Resolve(module, "DelphiTransformInPlace", e.TransformInPlace, error_);
  ok &= Resolve(module, "DelphiStopTransform", e.StopTransform, error_);
  ok &= Resolve(module, "DelphiGetEditorSize", e.GetEditorSize, error_);
  ok &= Resolve(module, "DelphiCreateEditor", e.CreateEditor, error_);
  ok &= Resolve(module, "DelphiConnectEditor", e.ConnectEditor, error_);
  ok &= Resolve(module, "DelphiFocusEditor", e.FocusEditor, error_);
  ok &= Resolve(module, "DelphiDestroyEditor", e.DestroyEditor, error_);
  if (!ok) {
    FreeLibrary(module);
    // Cleared so that no pointer into the freed module is left behind.
    exports_ = ExportTable{};
    return;
  }
  module_ = module;
}

CorvaneLibrary::~CorvaneLibrary() {
  // Only a module that loaded with every export is freed here; a failed load was already freed in
  // the constructor.
  if (module_ != nullptr) FreeLibrary(static_cast<HMODULE>(module_));
}

}  // namespace corvane::host
