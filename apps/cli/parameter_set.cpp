/*
 * Turns command-line parameter requests into a ParameterSet of raw values. It starts from the
 * table defaults and lays a preset over them, if one was given. Then come the --set Name=value raw
 * settings in 0..1, and last the unit flags such as --gain-db, parsed in shown units and converted
 * to raw. The unit-option table ties each flag to a parameter index and a kind, and that kind
 * decides both how its text is parsed and how a raw value is printed back. Giving one parameter
 * both a raw setting and a unit flag is refused.
 */
#include "parameter_set.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>

#include "cli_error.h"
#include "presets.h"

namespace corvane::cli {

ParameterSet ParameterSet::Defaults() {
  ParameterSet set;
  for (const ParameterInfo& p : kParameters) set.values[p.index] = p.defaultValue;
  return set;
}

const std::vector<UnitOption>& UnitOptions() {
  // This is a function-local static, built once on first use; the flags appear in this order
  // wherever the table is walked.
  static const std::vector<UnitOption> options = {
      {"mode", kParamMode, UnitKind::kMode},
      {"gain-db", kParamGain, UnitKind::kNumber},
      {"centre", kParamEnableCentre, UnitKind::kOnOff},
      {"bass-hz", kParamBassCutoff, UnitKind::kNumber},
      {"treble-hz", kParamTrebleCutoff, UnitKind::kNumberOrOff},
      {"width", kParamCentreWidth, UnitKind::kNumber},
      {"centre-profile", kParamCentreProfile, UnitKind::kNumber},
      {"phase-window-deg", kParamPhaseWindow, UnitKind::kNumber},
      {"phase-profile", kParamPhaseProfile, UnitKind::kNumber},
      {"lifter", kParamEnableLifter, UnitKind::kOnOff},
      {"track-low-hz", kParamTrackLow, UnitKind::kNumber},
      {"track-octaves", kParamTrackRange, UnitKind::kNumber},
      {"node-width", kParamNodeWidth, UnitKind::kNumber},
      {"long-nodes", kParamLongNodes, UnitKind::kNumber},
      {"track-node", kParamTrackNode, UnitKind::kNumber},
      {"short-node", kParamShortNode, UnitKind::kNumber},
  };
  return options;
}

// This is a linear search of the table; it returns nullptr for a parameter that has no unit flag.
const UnitOption* UnitOptionFor(std::int32_t index) {
  for (const UnitOption& o : UnitOptions()) {
    if (o.index == index) return &o;
  }
  return nullptr;
}

namespace {

std::string Number(double v) {
  char text[32];
  // %.6g keeps up to six significant digits, so 0.2 prints as "0.2" and 1234567 as "1.23457e+06".
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

std::string WithUnit(const ParameterInfo& p, double q) {
  std::string text = Number(q);
  // The unit is appended only when the unit text is non-empty, so a unitless parameter gets no
  // trailing space.
  if (*UnitText(p.port.unit) != '\0') text += std::string(" ") + UnitText(p.port.unit);
  return text;
}

std::string Flag(const UnitOption& o) { return std::string("--") + o.flag; }

float ParseUnitValue(const UnitOption& o, const std::string& text) {
  const ParameterInfo& p = kParameters[o.index];
  switch (o.kind) {
    case UnitKind::kMode:
      if (text == "remove") return 0.0f;
      if (text == "isolate") return 1.0f;
      throw UsageError(Flag(o) + " " + text + " is not a mode: use remove or isolate.");
    case UnitKind::kOnOff:
      if (text == "on") return 1.0f;
      if (text == "off") return 0.0f;
      throw UsageError(Flag(o) + " " + text + " is not a switch position: use on or off.");
    case UnitKind::kNumberOrOff:
      // For the treble cutoff, "off" is the top of the raw range. Text output treats any raw value
      // at or above 1 as off, so this round-trips.
      if (text == "off") return 1.0f;
      [[fallthrough]];
    case UnitKind::kNumber: {
      double q = 0.0;
      if (!ParseNumber(text, q)) {
        throw UsageError(Flag(o) + " " + text + " is not a number: the allowed range is " + RangeText(p) + ".");
      }
      const PortRange range = PortRangeOf(p);
      // The slack absorbs rounding at the range ends. It is 1e-6 times the largest of 1 and the
      // bounds' magnitudes; for a range of 20 to 20000 it is 0.02, so 20000.01 is still accepted.
      const double slack = 1e-6 * std::max({1.0, std::fabs(range.minimum), std::fabs(range.maximum)});
      if (q < range.minimum - slack || q > range.maximum + slack) {
        throw UsageError(Flag(o) + " " + text + " is out of range: the allowed range is " + RangeText(p) + ".");
      }
      return RawFromShown(p, q);
    }
  }
  // This is reached only for a kind outside the enumerated values.
  return p.defaultValue;
}

}  // namespace

std::string RangeText(const ParameterInfo& p) {
  if (p.kind == ParamKind::Switch) return p.index == kParamMode ? "remove or isolate" : "on or off";
  const PortRange range = PortRangeOf(p);
  // The unit follows only the maximum, so the range reads as "min to max unit".
  std::string text = Number(range.minimum) + " to " + WithUnit(p, range.maximum);
  if (p.index == kParamTrebleCutoff) text += ", or off";
  return text;
}

std::string QuantityText(const ParameterInfo& p, float raw) {
  if (p.index == kParamMode) return SwitchOn(raw) ? "isolate" : "remove";
  if (p.kind == ParamKind::Switch) return SwitchOn(raw) ? "on" : "off";
  const std::string text = WithUnit(p, DisplayValue(p, raw));
  // The treble cutoff at raw 1 or above prints as off, with the shown quantity in brackets.
  if (p.index == kParamTrebleCutoff && raw >= 1.0f) return "off (" + text + ")";
  return text;
}

std::string OptionValueText(const UnitOption& o, float raw) {
  const ParameterInfo& p = kParameters[o.index];
  switch (o.kind) {
    case UnitKind::kMode: return SwitchOn(raw) ? "isolate" : "remove";
    case UnitKind::kOnOff: return SwitchOn(raw) ? "on" : "off";
    case UnitKind::kNumberOrOff:
      // As in parsing, raw 1 or above reads back as "off" for the one parameter of this kind.
      if (raw >= 1.0f) return "off";
      [[fallthrough]];
    case UnitKind::kNumber: return Number(DisplayValue(p, raw));
  }
  return {};
}

bool ParseNumber(std::string_view text, double& value) {
  // std::from_chars does not accept a leading '+', so one is stripped to allow "+3".
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double v = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
  // This rejects empty text, a partial parse such as "3x", and the "inf" and "nan" that from_chars
  // does accept.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) {
    return false;
  }
  value = v;
  return true;
}

ParameterSet ResolveParameters(const ParameterRequest& request) {
  ParameterSet set = ParameterSet::Defaults();
  // The preset step gets the defaults as its base, so a partial preset keeps the defaults for the
  // parameters it does not name.
  if (!request.presetPath.empty()) set = ResolvePreset(request.presetPath, set);

  // These are the indices set by --set, kept to refuse a unit flag for the same parameter later.
  std::set<std::int32_t> setByRaw;
  for (const std::string& setting : request.rawSettings) {
    // The split is at the first '='; any further '=' stays in the value text and then fails to
    // parse as a number.
    const std::size_t eq = setting.find('=');
    if (eq == std::string::npos) {
      throw UsageError("--set " + setting + " is not of the form Name=value.");
    }
    const std::string name = setting.substr(0, eq);
    const std::string valueText = setting.substr(eq + 1);
    const ParameterInfo* p = FindParameter(name);
    if (p == nullptr) {
      throw UsageError("--set " + setting + " names no parameter: `corvane params` lists the names.");
    }
    double v = 0.0;
    // Raw values must lie in 0 to 1 inclusive; NaN is already refused by ParseNumber.
    if (!ParseNumber(valueText, v) || v < 0.0 || v > 1.0) {
      throw UsageError("--set " + setting + " is out of range: the raw value of " + name +
                       " is a number from 0 to 1.");
    }
    // A later --set for the same name overwrites an earlier one; only a clash with a unit flag is
    // an error.
    set.values[p->index] = static_cast<float>(v);
    setByRaw.insert(p->index);
  }

  for (const auto& [option, text] : request.unitValues) {
    if (setByRaw.count(option->index) != 0) {
      throw UsageError(Flag(*option) + " and --set " + kParameters[option->index].name +
                       "= both set the parameter " + kParameters[option->index].name +
                       ": give only one of them.");
    }
    // Unit flags are applied last, after the conflict check, so they never overwrite a raw
    // setting.
    set.values[option->index] = ParseUnitValue(*option, text);
  }
  return set;
}

}  // namespace corvane::cli
