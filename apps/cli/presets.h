// Presets: a JSON object of parameter names and their raw 0..1 values, as
// `corvane preset save` writes them (all sixteen, in table order). A preset
// may name fewer; the others keep the values they had. Main thread.
#pragma once

#include <string>

#include "parameter_set.h"

namespace corvane::cli {

// The preset's values laid over `base`. A file that cannot be read, is not
// such an object, names an unknown parameter or holds a value outside 0..1
// is a UsageError naming the file and the problem.
ParameterSet LoadPreset(const std::string& path, const ParameterSet& base);

// The preset text of a parameter set.
std::string PresetText(const ParameterSet& set);

// Writes the preset under a temporary name beside `path` and renames it when
// complete; an existing file is replaced only with `force`. Throws FileError.
void SavePreset(const std::string& path, const ParameterSet& set, bool force);

}  // namespace corvane::cli
