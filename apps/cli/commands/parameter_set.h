// The sixteen raw parameter values the command line hands to the effect
// (with the one setting of the command line's own a preset may carry), and
// the options that set them in the units people think in (dB, Hz,
// degrees, octaves, on/off; the knobs without a unit at their position
// from 0 to 1), the same values the plug-in's controls and the editor's
// description show. Every conversion goes through the one parameter table
// (RawFromShown, DisplayValue, PortRangeOf).
// Any thread: nothing here is shared or mutable.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "params/parameters.h"

namespace corvane::cli {

struct ParameterSet {
  std::array<float, kParameterCount> values{};
  // Whether files go through the refinement stage, when the preset says
  // (its "Refine" field); otherwise `corvane process` decides.
  std::optional<bool> refine;

  static ParameterSet Defaults();
  bool Isolate() const { return SwitchOn(values[kParamMode]); }
};

// One command-line option bound to one parameter: its row's TCliOption.
struct UnitOption {
  const char* flag;  // long option name, without the dashes
  std::int32_t index;
  CliKind kind;
};

// Every unit option, in table order (the order the help lists them).
const std::vector<UnitOption>& UnitOptions();
// The unit option that sets a parameter, or null.
const UnitOption* UnitOptionFor(std::int32_t index);

// A switch's two words joined by `separator`: "on" first for a toggle
// ("on or off"), the value 0's first for a choice ("remove|isolate").
std::string SwitchWords(const TParameterInfo& p, const char* separator);
// "-20 to 20 dB", for the help and the messages.
std::string RangeText(const TParameterInfo& p);
// A raw value as it is shown, in words: "0 dB", "100 Hz", "on", "isolate",
// "off (32000 Hz)", "0.3".
std::string QuantityText(const TParameterInfo& p, float raw);
// A raw value as the option that sets it takes it: "isolate", "on", "off"
// (the treble at its top), "19.6".
std::string OptionValueText(const UnitOption& o, float raw);

// What the command line asked for; ResolveParameters turns it into values.
struct ParameterRequest {
  std::string presetPath;                // --preset NAME or FILE, or empty
  std::vector<std::string> rawSettings;  // every --set Name=value
  std::vector<std::pair<const UnitOption*, std::string>> unitValues;  // in any order
};

// Defaults, then the preset (a built-in name or a file), then --set, then
// the unit options. A parameter named by both --set and its unit option, a
// bad value or a bad preset is a UsageError whose sentence names the option
// or file and the allowed range.
ParameterSet ResolveParameters(const ParameterRequest& request);

// Reads a number that fills the whole text and is finite.
bool ParseNumber(std::string_view text, double& value);

}  // namespace corvane::cli
