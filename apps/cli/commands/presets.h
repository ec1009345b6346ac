// Presets: a JSON object of parameter names and their raw 0..1 values, as
// `corvane preset save` writes them (all sixteen, in table order), and
// optionally "Refine": true or false, whether `corvane process` puts files
// through the refinement stage. A preset may name fewer values; the others
// keep the values they had. The built-in named presets
// (params/named_presets.h) are chosen by name wherever a file can be; their
// refinement setting is the command line's own (RefineOfNamedPreset). Main
// thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "commands/parameter_set.h"

namespace corvane::cli {

// The preset's values laid over `base`. A file that cannot be read, is not
// a regular file (a directory, device or pipe), is larger than 1 MiB, is
// not such an object, names an unknown parameter or holds a value outside
// 0..1 (or beyond the range of a double) is a UsageError naming the file and
// the problem. At most 1 MiB and one byte are read, whatever the file is.
ParameterSet LoadPreset(const std::string& path, const ParameterSet& base);

// The same for preset text already in hand; `path` names it in messages.
ParameterSet ParsePreset(std::string_view text, const std::string& path, const ParameterSet& base);

// What --preset gives: a built-in name sets all sixteen values from the
// table; anything else is a preset file read by LoadPreset. A name wins over
// a file of the same name (./karaoke names the file). An argument that is
// neither a built-in name nor an existing file is a UsageError that lists
// the names.
ParameterSet ResolvePreset(const std::string& nameOrPath, const ParameterSet& base);
bool IsPresetName(std::string_view text);

// The refinement setting a built-in preset carries: none (the command
// line's default for files), or off for "default", which gives the effect's
// own output as the plug-in makes it.
std::optional<bool> RefineOfNamedPreset(std::string_view name);

// The built-in preset `corvane process` starts from when no --preset is
// given: the one that does best in that mode on songs it was not tuned on
// (docs/presets.md). `--preset default` gives the effect's own values.
const char* DefaultPresetFor(bool isolate);
// "karaoke, karaoke-gentle, vocals and default".
std::string PresetNamesText();

// `corvane preset list`: a line per built-in preset (name and description),
// or with `json` an array of {name, description, values} for programs.
std::string PresetListText(bool json);

// The preset text of a parameter set.
std::string PresetText(const ParameterSet& set);

// Writes the preset under a temporary name beside `path` and renames it when
// complete; an existing file is replaced only with `force`. Throws FileError.
void SavePreset(const std::string& path, const ParameterSet& set, bool force);

}  // namespace corvane::cli
