/*
 * Builds parameter sets and turns them to and from command-line text, with every conversion going
 * through the kParameters table. ResolveParameters starts from the table's defaults and lays a
 * preset over them. It then applies each --set raw value and finally each unit option, so each
 * later stage overrides the earlier ones, except that a parameter named by both --set and its unit
 * option is refused. ParseUnitValue reads switch words, or a number checked against the range with
 * a small slack, before converting shown values to raw through RawFromShown. OptionValueText and
 * QuantityText go the other way through DisplayValue.
 */
#include "commands/parameter_set.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>

#include "commands/cli_error.h"
#include "commands/presets.h"

namespace corvane::cli {

ParameterSet ParameterSet::Defaults() {
  ParameterSet set;
  for (const TParameterInfo& p : kParameters) set.values[p.index] = p.defaultValue;
  return set;
}

const std::vector<UnitOption>& UnitOptions() {
  // A function-local static is built once, on the first call, and keeps table order; every
  // UnitOption pointer handed out points into it for the rest of the program.
  static const std::vector<UnitOption> options = [] {
    std::vector<UnitOption> all;
    for (const TParameterInfo& p : kParameters) all.push_back({p.cli.flag, p.index, p.cli.kind});
    return all;
  }();
  return options;
}

// A linear search over the table-ordered options; null when no option carries this index.
const UnitOption* UnitOptionFor(std::int32_t index) {
  for (const UnitOption& o : UnitOptions()) {
    if (o.index == index) return &o;
  }
  return nullptr;
}

namespace {

std::string Number(double v) {
  char text[32];
  // %.6g keeps six significant digits and drops trailing zeros, so 19.6 prints as "19.6" and 20 as
  // "20".
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

std::string WithUnit(const TParameterInfo& p, double q) {
  std::string text = Number(q);
  // A unit whose text is empty adds nothing, so a unitless knob shows the bare number with no
  // trailing space.
  if (*UnitText(p.port.unit) != '\0') text += std::string(" ") + UnitText(p.port.unit);
  return text;
}

std::string Flag(const UnitOption& o) { return std::string("--") + o.flag; }

float ParseUnitValue(const UnitOption& o, const std::string& text) {
  const TParameterInfo& p = kParameters[o.index];
  switch (o.kind) {
    case CliKind::Choice:
      // A choice takes only the two words SwitchWord gives for raw 0 and raw 1; anything else
      // names the allowed words in the error.
      if (text == SwitchWord(p, 0.0f)) return 0.0f;
      if (text == SwitchWord(p, 1.0f)) return 1.0f;
      throw UsageError(Flag(o) + " " + text + " is not a " + p.quantity + ": use " + RangeText(p) +
                       ".");
    case CliKind::OnOff:
      if (text == SwitchWord(p, 1.0f)) return 1.0f;
      if (text == SwitchWord(p, 0.0f)) return 0.0f;
      throw UsageError(Flag(o) + " " + text + " is not a switch position: use " + RangeText(p) +
                       ".");
    case CliKind::NumberOrOff:
      // "off" is raw 1.0, the top of the range; QuantityText and OptionValueText both treat raw >=
      // 1 as off, so the word round-trips. Any other text falls through and is read as a number.
      if (text == "off") return 1.0f;
      [[fallthrough]];
    case CliKind::Number: {
      double q = 0.0;
      if (!ParseNumber(text, q)) {
        throw UsageError(Flag(o) + " " + text + " is not a number: the allowed range is " +
                         RangeText(p) + ".");
      }
      const TPortRange range = PortRangeOf(p);
      // The slack is a millionth of the larger bound's magnitude, and never less than 1e-6. For a
      // range of -20 to 20 it is 2e-5, so 20.00001 is accepted and 20.001 is refused.
      const double slack =
          1e-6 * std::max({1.0, std::fabs(range.minimum), std::fabs(range.maximum)});
      if (q < range.minimum - slack || q > range.maximum + slack) {
        throw UsageError(Flag(o) + " " + text + " is out of range: the allowed range is " +
                         RangeText(p) + ".");
      }
      return RawFromShown(p, q);
    }
  }
  // Reached only when the kind holds none of the four enumerators handled above.
  return p.defaultValue;
}

}  // namespace

std::string SwitchWords(const TParameterInfo& p, const char* separator) {
  const bool choice = p.cli.kind == CliKind::Choice;
  // A toggle lists its raw-1 word first ("on or off"); a choice lists its raw-0 word first.
  return SwitchWord(p, choice ? 0.0f : 1.0f) + separator + SwitchWord(p, choice ? 1.0f : 0.0f);
}

std::string RangeText(const TParameterInfo& p) {
  if (p.kind == ParamKind::Switch) return SwitchWords(p, " or ");
  const TPortRange range = PortRangeOf(p);
  std::string text = Number(range.minimum) + " to " + WithUnit(p, range.maximum);
  if (p.cli.kind == CliKind::NumberOrOff) text += ", or off";
  return text;
}

std::string QuantityText(const TParameterInfo& p, float raw) {
  if (p.kind == ParamKind::Switch) return SwitchWord(p, raw);
  const std::string text = WithUnit(p, DisplayValue(p, raw));
  // A NumberOrOff value at or above raw 1 reads as off, with the shown quantity kept in
  // parentheses.
  if (p.cli.kind == CliKind::NumberOrOff && raw >= 1.0f) return "off (" + text + ")";
  return text;
}

std::string OptionValueText(const UnitOption& o, float raw) {
  const TParameterInfo& p = kParameters[o.index];
  switch (o.kind) {
    case CliKind::Choice:
    case CliKind::OnOff: return SwitchWord(p, raw);
    case CliKind::NumberOrOff:
      // This mirrors ParseUnitValue, so printed options parse back to the same raw value.
      if (raw >= 1.0f) return "off";
      [[fallthrough]];
    case CliKind::Number: return Number(DisplayValue(p, raw));
  }
  return {};
}

bool ParseNumber(std::string_view text, double& value) {
  // std::from_chars rejects a leading '+', so one is stripped here: "+3" reads as 3, but "++3"
  // still fails.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double v = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
  // This refuses empty text, a failed or out-of-range conversion, a partial read such as "3dB",
  // and "inf" or "nan", which from_chars accepts but isfinite does not.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(v)) {
    return false;
  }
  value = v;
  return true;
}

ParameterSet ResolveParameters(const ParameterRequest& request) {
  ParameterSet set = ParameterSet::Defaults();
  // A preset replaces the default values and may also set refine.
  if (!request.presetPath.empty()) set = ResolvePreset(request.presetPath, set);

  // This records which parameters --set touched, so the unit-option loop can refuse a conflict.
  // Two --set for the same name are not a conflict: the later one wins.
  std::set<std::int32_t> setByRaw;
  for (const std::string& setting : request.rawSettings) {
    const std::size_t eq = setting.find('=');
    if (eq == std::string::npos) {
      throw UsageError("--set " + setting + " is not of the form Name=value.");
    }
    const std::string name = setting.substr(0, eq);
    const std::string valueText = setting.substr(eq + 1);
    const TParameterInfo* p = FindParameter(name);
    if (p == nullptr) {
      throw UsageError("--set " + setting +
                       " names no parameter: `corvane params` lists the names.");
    }
    double v = 0.0;
    // Raw values are limited to 0..1, whatever the parameter's shown range.
    if (!ParseNumber(valueText, v) || v < 0.0 || v > 1.0) {
      throw UsageError("--set " + setting + " is out of range: the raw value of " + name +
                       " is a number from 0 to 1.");
    }
    set.values[p->index] = static_cast<float>(v);
    setByRaw.insert(p->index);
  }

  // Unit options apply after every --set, whatever their order on the command line. If the same
  // unit option is repeated, the later value wins.
  for (const auto& [option, text] : request.unitValues) {
    if (setByRaw.count(option->index) != 0) {
      throw UsageError(Flag(*option) + " and --set " + kParameters[option->index].name +
                       "= both set the parameter " + kParameters[option->index].name +
                       ": give only one of them.");
    }
    set.values[option->index] = ParseUnitValue(*option, text);
  }
  return set;
}

}  // namespace corvane::cli
