// corvane: the command-line shell of the effect library. It talks to the
// effect only through the library's exports.
#include <cstdio>
#include <cstring>

#include "corvane/CorvaneX20.h"
#include "effect/parameters.h"

namespace {

int Info() {
  char name[256];
  char desc[256];
  DelphiEffectName(name, 255);
  DelphiEffectDesc(desc, 255);
  std::printf("%s: %s (interface version %d)\n", name, desc, DelphiDDXSDKVersion());
  CorvaneEffect effect = DelphiCreateEffect();
  if (effect == nullptr) {
    std::fprintf(stderr, "corvane: the effect library could not create an effect\n");
    return 1;
  }
  std::printf("parameters (defaults):\n");
  for (const auto& p : corvane::kParameters) {
    const float v = DelphiGetParameter(effect, p.index);
    std::printf("  %2d %-14s %.3f  (%s %.4g%s%s)\n", p.index, p.name, v, p.quantity,
                p.toEngine(v, false), *p.unit ? " " : "", p.unit);
  }
  DelphiFreeEffect(effect);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "info") == 0) return Info();
  std::fprintf(stderr, "usage: corvane info\n");
  return 2;
}
