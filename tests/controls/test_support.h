// Small fixtures for the control tests: solid images, an independent model
// of the shared generator, and a surface helper.
#pragma once

#include <cstdint>

#include "platform/ui/widgets/image.h"
#include "platform/ui/widgets/surface.h"

namespace corvane::test {

// The generator's rule, written out again: state := state * 134775813 + 1,
// then the high half of state * n.
struct ReferenceRandom {
  std::uint32_t state;
  std::uint32_t Next(std::uint32_t n) {
    state = state * 134775813u + 1u;
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(state) * n) >> 32);
  }
  // The state after k more draws.
  std::uint32_t After(int k) const {
    ReferenceRandom r{state};
    for (int i = 0; i < k; ++i) r.Next(0);
    return r.state;
  }
};

// An image control owned by owner holding a w x h picture of one colour.
inline platform::TImage* SolidImage(platform::TComponent* owner, int w, int h, platform::TColor c) {
  auto* image = new platform::TImage(owner);
  image->SetVisible(false);
  image->SetBounds(0, 0, w, h);
  image->Picture().SetSize(w, h);
  image->Picture().Fill(c);
  return image;
}

}  // namespace corvane::test
