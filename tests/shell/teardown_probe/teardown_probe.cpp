// A shell that uses the library and leaves without tidying up: it measures
// the editor (so that a measured editor waits in the library's cache),
// creates and runs an effect, and returns from main. With "close" it
// closes the library first. Built twice: opening the library at run time
// (its path the first argument), and linked to it. The library's teardown
// must then touch nothing that is already gone; under AddressSanitizer or
// ThreadSanitizer any such access ends this program with a report.
#include <cstdio>
#include <cstring>
#include <vector>

#include "corvane/CorvaneX20.h"

#ifndef CORVANE_PROBE_LINKED
#  include <dlfcn.h>
#endif

namespace {

struct Exports {
  decltype(&DelphiEffectName) name = nullptr;
  decltype(&DelphiGetEditorSize) editorSize = nullptr;
  decltype(&DelphiCreateEffect) create = nullptr;
  decltype(&DelphiSetInputFormat) setFormat = nullptr;
  decltype(&DelphiSetParameter) setParameter = nullptr;
  decltype(&DelphiStartTransform) start = nullptr;
  decltype(&DelphiTransformInPlace) transform = nullptr;
  decltype(&DelphiStopTransform) stop = nullptr;
  decltype(&DelphiFreeEffect) free = nullptr;
};

int Use(const Exports& x) {
  char name[64] = {};
  if (x.name(name, 63) != 0) return 2;
  int32_t width = 0;
  int32_t height = 0;
  if (x.editorSize(&width, &height) != 0 || width <= 0 || height <= 0) return 3;
  CorvaneEffect effect = x.create();
  if (effect == nullptr) return 4;
  CorvaneWaveFormat format = {};
  format.wFormatTag = CORVANE_WAVE_FORMAT_IEEE_FLOAT;
  format.nChannels = 2;
  format.nSamplesPerSec = 44100;
  format.wBitsPerSample = 32;
  format.nBlockAlign = 8;
  format.nAvgBytesPerSec = 44100 * 8;
  x.setFormat(effect, &format);
  x.setParameter(effect, 9, 1.0f);
  x.start(effect);
  std::vector<float> buffer(2 * 10000, 0.25f);
  x.transform(effect, buffer.data(), 10000);
  x.stop(effect);
  x.free(effect);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Exports x;
#ifdef CORVANE_PROBE_LINKED
  (void)argc;
  (void)argv;
  x = {&DelphiEffectName,       &DelphiGetEditorSize, &DelphiCreateEffect,
       &DelphiSetInputFormat,   &DelphiSetParameter,  &DelphiStartTransform,
       &DelphiTransformInPlace, &DelphiStopTransform, &DelphiFreeEffect};
  return Use(x);
#else
  if (argc < 2) return 1;
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  auto bind = [library](auto& f, const char* symbol) {
    f = reinterpret_cast<std::remove_reference_t<decltype(f)> >(dlsym(library, symbol));
    return f != nullptr;
  };
  if (!bind(x.name, "DelphiEffectName") || !bind(x.editorSize, "DelphiGetEditorSize") ||
      !bind(x.create, "DelphiCreateEffect") || !bind(x.setFormat, "DelphiSetInputFormat") ||
      !bind(x.setParameter, "DelphiSetParameter") || !bind(x.start, "DelphiStartTransform") ||
      !bind(x.transform, "DelphiTransformInPlace") || !bind(x.stop, "DelphiStopTransform") ||
      !bind(x.free, "DelphiFreeEffect")) {
    return 1;
  }
  const int result = Use(x);
  if (argc > 2 && std::strcmp(argv[2], "close") == 0) dlclose(library);
  return result;
#endif
}
