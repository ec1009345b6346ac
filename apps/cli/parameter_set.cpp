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
  static const std::vector<UnitOption> options = {
      {"mode", kParamMode, UnitKind::kMode},
      {"gain-db", kParamGain, UnitKind::kNumber},
      {"centre", kParamEnableCentre, UnitKind::kOnOff},
      {"bass-hz", kParamBassCutoff, UnitKind::kNumber},
      {"treble-hz", kParamTrebleCutoff, UnitKind::kNumberOrOff},
      {"width", kParamCentreWidth, UnitKind::kNumber},
      {"centre-profile", kParamCentreProfile, UnitKind::kNumber},
      {"phase-window", kParamPhaseWindow, UnitKind::kNumber},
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

const UnitOption* UnitOptionFor(std::int32_t index) {
  for (const UnitOption& o : UnitOptions()) {
    if (o.index == index) return &o;
  }
  return nullptr;
}

namespace {

std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

std::string WithUnit(const ParameterInfo& p, double q) {
  std::string text = Number(q);
  if (*p.unit != '\0') text += std::string(" ") + p.unit;
  return text;
}

// The engine quantities at the raw values 0 and 1, lower one first.
std::pair<double, double> Range(const ParameterInfo& p, bool isolate) {
  // + 0.0 turns the -0 of the Remove node amplitudes into 0.
  const double a = p.toEngine(0.0, isolate) + 0.0;
  const double b = p.toEngine(1.0, isolate) + 0.0;
  return {std::min(a, b), std::max(a, b)};
}

std::string Flag(const UnitOption& o) { return std::string("--") + o.flag; }

float ParseUnitValue(const UnitOption& o, const std::string& text, bool isolate) {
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
      if (text == "off") return 1.0f;
      [[fallthrough]];
    case UnitKind::kNumber: {
      double q = 0.0;
      if (!ParseNumber(text, q)) {
        throw UsageError(Flag(o) + " " + text + " is not a number: the allowed range is " +
                         RangeText(p, isolate) + ".");
      }
      const auto [lo, hi] = Range(p, isolate);
      const double slack = 1e-6 * std::max({1.0, std::fabs(lo), std::fabs(hi)});
      if (q < lo - slack || q > hi + slack) {
        const bool modeMatters = p.toEngine(1.0, false) != p.toEngine(1.0, true);
        throw UsageError(Flag(o) + " " + text + " is out of range" +
                         (modeMatters ? std::string(isolate ? " in Isolate mode" : " in Remove mode")
                                      : std::string()) +
                         ": the allowed range is " + RangeText(p, isolate) + ".");
      }
      const double raw = p.fromEngine(q, isolate);
      return static_cast<float>(std::clamp(std::isfinite(raw) ? raw : 0.0, 0.0, 1.0));
    }
  }
  return p.defaultValue;
}

}  // namespace

std::string RangeText(const ParameterInfo& p, bool isolate) {
  if (p.kind == ParamKind::Switch) return p.index == kParamMode ? "remove or isolate" : "on or off";
  const auto [lo, hi] = Range(p, isolate);
  std::string text = Number(lo) + " to " + WithUnit(p, hi);
  if (p.index == kParamTrebleCutoff) text += ", or off";
  return text;
}

std::string QuantityText(const ParameterInfo& p, float raw, bool isolate) {
  if (p.index == kParamMode) return SwitchOn(raw) ? "isolate" : "remove";
  if (p.kind == ParamKind::Switch) return SwitchOn(raw) ? "on" : "off";
  const std::string text = WithUnit(p, p.toEngine(raw, isolate));
  if (p.index == kParamTrebleCutoff && raw >= 1.0f) return "off (" + text + ")";
  return text;
}

bool ParseNumber(std::string_view text, double& value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double v = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) {
    return false;
  }
  value = v;
  return true;
}

ParameterSet ResolveParameters(const ParameterRequest& request) {
  ParameterSet set = ParameterSet::Defaults();
  if (!request.presetPath.empty()) set = ResolvePreset(request.presetPath, set);

  std::set<std::int32_t> setByRaw;
  for (const std::string& setting : request.rawSettings) {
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
    if (!ParseNumber(valueText, v) || v < 0.0 || v > 1.0) {
      throw UsageError("--set " + setting + " is out of range: the raw value of " + name +
                       " is a number from 0 to 1.");
    }
    set.values[p->index] = static_cast<float>(v);
    setByRaw.insert(p->index);
  }

  // The mode first: the node amplitudes are read in the final mode.
  std::vector<std::pair<const UnitOption*, std::string>> ordered = request.unitValues;
  std::stable_partition(ordered.begin(), ordered.end(),
                        [](const auto& entry) { return entry.first->index == kParamMode; });
  for (const auto& [option, text] : ordered) {
    if (setByRaw.count(option->index) != 0) {
      throw UsageError(Flag(*option) + " and --set " + kParameters[option->index].name +
                       "= both set the parameter " + kParameters[option->index].name +
                       ": give only one of them.");
    }
    set.values[option->index] = ParseUnitValue(*option, text, set.Isolate());
  }
  return set;
}

}  // namespace corvane::cli
