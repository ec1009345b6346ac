// CorvaneLibrary: CorvaneX20.dll loaded as a shell loads it, with
// LoadLibrary and GetProcAddress by the plain names of the 23 exports. A
// library that cannot be loaded, or lacks any of the names, is refused with
// the reason.
//
// Threads: load and unload on the program's main thread; the function
// pointers may be called from any thread the exports allow.
#pragma once

#include <string>

#include "corvane/CorvaneX20.h"

namespace corvane::host {

struct ExportTable {
  decltype(&DelphiDDXSDKVersion) DDXSDKVersion = nullptr;
  decltype(&DelphiEffectCLSID) EffectCLSID = nullptr;
  decltype(&DelphiPropertiesCLSID) PropertiesCLSID = nullptr;
  decltype(&DelphiEffectName) EffectName = nullptr;
  decltype(&DelphiEffectDesc) EffectDesc = nullptr;
  decltype(&DelphiEffectHelpFile) EffectHelpFile = nullptr;
  decltype(&DelphiPropertiesName) PropertiesName = nullptr;
  decltype(&DelphiCreateEffect) CreateEffect = nullptr;
  decltype(&DelphiFreeEffect) FreeEffect = nullptr;
  decltype(&DelphiCheckInputFormat) CheckInputFormat = nullptr;
  decltype(&DelphiSetInputFormat) SetInputFormat = nullptr;
  decltype(&DelphiSetParameter) SetParameter = nullptr;
  decltype(&DelphiGetParameter) GetParameter = nullptr;
  decltype(&DelphiGetParamsDirty) GetParamsDirty = nullptr;
  decltype(&DelphiSetParamsDirty) SetParamsDirty = nullptr;
  decltype(&DelphiStartTransform) StartTransform = nullptr;
  decltype(&DelphiTransformInPlace) TransformInPlace = nullptr;
  decltype(&DelphiStopTransform) StopTransform = nullptr;
  decltype(&DelphiGetEditorSize) GetEditorSize = nullptr;
  decltype(&DelphiCreateEditor) CreateEditor = nullptr;
  decltype(&DelphiConnectEditor) ConnectEditor = nullptr;
  decltype(&DelphiFocusEditor) FocusEditor = nullptr;
  decltype(&DelphiDestroyEditor) DestroyEditor = nullptr;
};

class CorvaneLibrary {
 public:
  // Loads the DLL at `path`; Loaded() tells whether it worked, Error() why
  // not.
  explicit CorvaneLibrary(const std::string& path);
  // FreeLibrary: the library's unload runs here.
  ~CorvaneLibrary();
  CorvaneLibrary(const CorvaneLibrary&) = delete;
  CorvaneLibrary& operator=(const CorvaneLibrary&) = delete;

  bool Loaded() const { return module_ != nullptr; }
  const std::string& Error() const { return error_; }
  const ExportTable& Exports() const { return exports_; }

 private:
  void* module_ = nullptr;
  ExportTable exports_;
  std::string error_;
};

}  // namespace corvane::host
