// Builds the components of the editor layout onto a surface: the window
// takes every component with its resource visibility; the face plate takes
// only what it shows, all visible, with textures from its own generator.
//
// Threads: the window thread of the surface.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/edit_form_layout.h"
#include "platform/random.h"
#include "platform/ui/widgets/graphic_control.h"
#include "platform/ui/widgets/surface.h"

namespace corvane::editor {

enum class BuildPurpose {
  Window,     // every component, as the window holds them at creation
  FacePlate,  // the design components, the recesses and the knobs' scales
};

struct TBuiltLayout {
  // Components in list order; a caption's shadow label is listed under its
  // own name, before its main label.
  std::vector<std::pair<std::string, platform::TGraphicControl*>> components;

  platform::TGraphicControl* Find(std::string_view name) const;
  template <typename T>
  T* Get(std::string_view name) const {
    return dynamic_cast<T*>(Find(name));
  }
};

// Creates the components, owned by and placed on the surface. For the face
// plate, `generator` feeds the brushed metal and the panels.
TBuiltLayout BuildLayout(platform::TSurface& surface, BuildPurpose purpose,
                         platform::TRandomGenerator* generator = nullptr);

}  // namespace corvane::editor
