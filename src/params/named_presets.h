// The named presets: starting points that users pick by name (`corvane
// process --preset karaoke`), each a name, a one-line description and a
// raw value for every parameter, indexed by ParamIndex (the table's rows
// name each parameter with its value). The effect's own defaults
// are not changed by them; "default" repeats them under a name. Other
// programs (the plug-in bundles, the tools) read the same table. Any
// thread: it is constant.
#pragma once

#include <array>
#include <string_view>

#include "params/parameters.h"

namespace corvane {

struct TNamedPreset {
  const char* name;                           // lower case, words joined by '-'
  const char* description;                    // one line
  std::array<float, kParameterCount> values;  // raw 0..1, indexed by ParamIndex
};

extern const std::array<TNamedPreset, 4> kNamedPresets;

// Looks a preset up by its name (exact, case-sensitive); null if unknown.
const TNamedPreset* FindNamedPreset(std::string_view name);

}  // namespace corvane
