/*
 * Defines the sixteen parameter rows together with the mappings between stored 0..1 values and
 * engine quantities, plus the conversions every front uses. ShownValue turns a raw value into the
 * shown unit through a row's toEngine, RoundedShown rounds it to the row's precision, and
 * DisplayValue chains the two. RawFromShown goes back through fromEngine, snapping to the default
 * and clamping to 0..1. PortRangeOf builds on DisplayValue, and EngineValue only guards what the
 * engine reads, without changing what is stored. A compile-time check rejects a table whose rows
 * are out of index order or share a name, symbol or flag.
 */
#include "parameters.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>

#include "params/pitch_range.h"

namespace corvane {

// v = 0.5 gives 0 dB, 0 gives -20 dB and 1 gives +20 dB; the engine bound -2.5 gives -120 dB.
double GainDbFromValue(double v) { return (v - 0.5) * 40.0; }
// Computed in long double: v = 1 gives 10^(20/20) = 10.
double GainFactorFromValue(double v) { return std::pow(10.0L, GainDbFromValue(v) / 20.0L); }
// The default 0.25 gives 50 * 2 = 100 Hz, and 1 gives 800 Hz.
double BassCutoffHzFromValue(double v) { return 50.0L * std::exp2(4.0L * v); }
double TrebleCutoffHzFromValue(double v) { return 2000.0L * std::exp2(4.0L * v); }
// v = 1 gives pi, v = 0 gives pi/256, and the default 0.6 gives pi / 2^3.2, about 0.342 rad or
// 19.6 degrees.
double PhaseWindowFromValue(double v) {
  return std::numbers::pi_v<long double> / std::exp2(8.0L * (1.0L - v));
}
// v = 0.5 gives -1 in Remove and 10^0.5 - 1, about 2.16, in Isolate, where 1 + 2.16 is +10 dB.
double NodeAmplitudeFromValue(double v, bool isolate) {
  return isolate ? static_cast<double>(std::pow(10.0L, static_cast<long double>(v)) - 1.0L)
                 : -2.0 * v;
}

namespace {

// Table adapters share one signature; the mode flag is ignored by every one of them except the
// node pair.
double Identity(double v, bool) { return v; }
double SwitchValue(double v, bool) { return SwitchOn(static_cast<float>(v)) ? 1.0 : 0.0; }
// Uses the same strict > 0.5 test as SwitchOn, so a value of exactly 0.5 reads as off.
double SwitchFrom(double q, bool) { return q > 0.5 ? 1.0 : 0.0; }

double GainTo(double v, bool) { return GainDbFromValue(v); }
// Inverse of GainTo: 0 dB gives 0.5.
double GainFrom(double db, bool) { return db / 40.0 + 0.5; }
double BassTo(double v, bool) { return BassCutoffHzFromValue(v); }
// 100 Hz gives log2(2)/4 = 0.25. A frequency of zero or below gives a non-finite value, which
// RawFromShown replaces with the default.
double BassFrom(double hz, bool) { return std::log2(hz / 50.0) / 4.0; }
double TrebleTo(double v, bool) { return TrebleCutoffHzFromValue(v); }
double TrebleFrom(double hz, bool) { return std::log2(hz / 2000.0) / 4.0; }
double PhaseTo(double v, bool) { return PhaseWindowFromValue(v); }
// pi gives 1 and pi/256 gives 0.
double PhaseFrom(double rad, bool) { return 1.0 - std::log2(std::numbers::pi / rad) / 8.0; }
double TrackLowTo(double v, bool) { return TrackLowFrequency(static_cast<float>(v)); }
// Reads hz as 65.4 Hz times 2^(3v): 130.8 Hz gives 1/3.
double TrackLowFrom(double hz, bool) { return std::log2(hz / 65.4) / 3.0; }
// The default 0.25 gives 1.75 octaves.
double TrackRangeTo(double v, bool) { return 3.0 * v + 1.0; }
double TrackRangeFrom(double octaves, bool) { return (octaves - 1.0) / 3.0; }
double NodeTo(double v, bool isolate) { return NodeAmplitudeFromValue(v, isolate); }
// In Isolate, an amplitude of -1 or below has no finite inverse.
double NodeFrom(double a, bool isolate) { return isolate ? std::log10(a + 1.0) : a / -2.0; }

constexpr float kInf = std::numeric_limits<float>::infinity();
// The same bounds in both modes.
constexpr TEngineBounds Within(float low, float high) { return {low, high, low, high}; }
// Used by the rows whose mapping stays finite for any finite value.
constexpr TEngineBounds kUnbounded = Within(-kInf, kInf);
// The node levels: amplitude -2v in Remove, 10^v - 1 (never below -1) in
// Isolate, held where it stays within -9..9, the largest magnitude either
// mode's range gives.
constexpr TEngineBounds kNodeBounds = {-4.5f, 4.5f, -kInf, 1.0f};
// Appended to the help of the three node options.
constexpr const char* kNodeNote =
    "Remove: 0.5 suppresses, 1 inverts; Isolate: 0.5 is +10 dB, 1 is +20 dB";

}  // namespace

// One row per parameter, laid out by hand as a table.
// clang-format off
constexpr std::array<TParameterInfo, kParameterCount> kParameters = {{
    {kParamMode, "Mode", ParamKind::Switch, 0.0f,
     "mode", "", SwitchValue, SwitchFrom, "Remove (karaoke)", "Isolate (vocals)",
     kUnbounded,
     {"mode", PortKind::Enumeration, PortUnit::None, false, {"Remove", "Isolate"}, -1},
     {"mode", CliKind::Choice, ""}},
    {kParamGain, "Gain", ParamKind::Continuous, 0.5f,
     "output gain", "dB", GainTo, GainFrom, "-20 dB", "+20 dB",
     Within(-2.5f, 3.5f),  // -120 to +120 dB
     {"gain_db", PortKind::Number, PortUnit::Decibels, false, {}, -1},
     {"gain-db", CliKind::Number, ""}},
    {kParamEnableCentre, "EnableCentre", ParamKind::Switch, 1.0f,
     "centre stage", "", SwitchValue, SwitchFrom, "off", "on",
     kUnbounded,
     {"centre", PortKind::Toggle, PortUnit::None, false, {}, -1},
     {"centre", CliKind::OnOff, ""}},
    {kParamBassCutoff, "BassCutoff", ParamKind::Continuous, 0.25f,
     "lower band edge", "Hz", BassTo, BassFrom, "50 Hz", "800 Hz",
     Within(-16.0f, 16.0f),
     {"bass_hz", PortKind::Number, PortUnit::Hertz, true, {}, 0},
     {"bass-hz", CliKind::Number, ""}},
    {kParamTrebleCutoff, "TrebleCutoff", ParamKind::Continuous, 1.0f,
     "upper band edge", "Hz", TrebleTo, TrebleFrom, "2000 Hz", "32000 Hz (off)",
     Within(-16.0f, 16.0f),
     {"treble_hz", PortKind::Number, PortUnit::Hertz, true, {}, 0},
     {"treble-hz", CliKind::NumberOrOff, ""}},
    {kParamCentreWidth, "CentreWidth", ParamKind::Continuous, 0.2f,
     "level tolerance of the centre", "", Identity, Identity,
     "nothing counts as centre", "widest level tolerance",
     kUnbounded,
     {"width", PortKind::Number, PortUnit::None, false, {}, -1},
     {"width", CliKind::Number, ""}},
    {kParamCentreProfile, "CentreProfile", ParamKind::Continuous, 0.6f,
     "level tolerance across the band", "", Identity, Identity,
     "widest at the bass edge", "widest at the treble edge",
     kUnbounded,
     {"centre_profile", PortKind::Number, PortUnit::None, false, {}, -1},
     {"centre-profile", CliKind::Number, ""}},
    {kParamPhaseWindow, "PhaseWindow", ParamKind::Continuous, 0.6f,
     "phase tolerance of the centre", "rad", PhaseTo, PhaseFrom,
     "0.7 degrees, pi/256 (tight)", "180 degrees, pi (loose)",
     Within(-16.0f, 16.0f),
     {"phase_window_deg", PortKind::Number, PortUnit::Degrees, true, {}, 1},
     {"phase-window-deg", CliKind::Number, ""}},
    {kParamPhaseProfile, "PhaseProfile", ParamKind::Continuous, 0.6f,
     "phase tolerance across the band", "", Identity, Identity,
     "widest at the bass edge", "widest at the treble edge",
     kUnbounded,
     {"phase_profile", PortKind::Number, PortUnit::None, false, {}, -1},
     {"phase-profile", CliKind::Number, ""}},
    {kParamEnableLifter, "EnableLifter", ParamKind::Switch, 0.0f,
     "pitch-tracking lifter", "", SwitchValue, SwitchFrom, "off", "on",
     kUnbounded,
     {"lifter", PortKind::Toggle, PortUnit::None, false, {}, -1},
     {"lifter", CliKind::OnOff, ""}},
    {kParamTrackLow, "TrackLow", ParamKind::Continuous, 0.5f,
     "lowest tracked pitch", "Hz", TrackLowTo, TrackLowFrom, "65.4 Hz (C2)", "523.2 Hz (C5)",
     Within(-10.0f, 10.0f),
     {"track_low_hz", PortKind::Number, PortUnit::Hertz, true, {}, 1},
     {"track-low-hz", CliKind::Number, ""}},
    {kParamTrackRange, "TrackRange", ParamKind::Continuous, 0.25f,
     "tracked pitch range", "octaves", TrackRangeTo, TrackRangeFrom, "1 octave", "4 octaves",
     Within(-10.0f, 10.0f),
     {"track_octaves", PortKind::Number, PortUnit::Octaves, false, {}, -1},
     {"track-octaves", CliKind::Number, ""}},
    {kParamNodeWidth, "NodeWidth", ParamKind::Continuous, 0.2f,
     "node width (times 1.5 pitch periods)", "", Identity, Identity,
     "single-point nodes", "1.5 pitch periods",
     // The knob's widest: wider nodes overlap until their gains add up past
     // any bound; any width below 0 is none.
     Within(-1.0f, 1.0f),
     {"node_width", PortKind::Number, PortUnit::None, false, {}, -1},
     {"node-width", CliKind::Number, ""}},
    {kParamLongNodes, "LongNodes", ParamKind::Continuous, 0.3f,
     "amplitude of the nodes at 2 and 1.5 periods", "", NodeTo, NodeFrom,
     "unchanged", "remove: inverted; isolate: +20 dB",
     kNodeBounds,
     {"long_nodes", PortKind::Number, PortUnit::None, false, {}, -1},
     {"long-nodes", CliKind::Number, kNodeNote}},
    {kParamTrackNode, "TrackNode", ParamKind::Continuous, 0.3f,
     "amplitude of the node at the pitch period", "", NodeTo, NodeFrom,
     "unchanged", "remove: inverted; isolate: +20 dB",
     kNodeBounds,
     {"track_node", PortKind::Number, PortUnit::None, false, {}, -1},
     {"track-node", CliKind::Number, kNodeNote}},
    {kParamShortNode, "ShortNode", ParamKind::Continuous, 0.3f,
     "amplitude of the node at half a period", "", NodeTo, NodeFrom,
     "unchanged", "remove: inverted; isolate: +20 dB",
     kNodeBounds,
     {"short_node", PortKind::Number, PortUnit::None, false, {}, -1},
     {"short-node", CliKind::Number, kNodeNote}},
}};
// clang-format on

namespace {

// Goes through string_view so that the comparison can run inside the static_assert below.
constexpr bool Same(const char* a, const char* b) {
  return std::string_view(a) == std::string_view(b);
}

// Every index has its row, in order, and no name, port symbol or option is
// given twice.
constexpr bool RowsComplete() {
  // Compares each row with every earlier row, so each pair is checked once.
  for (std::int32_t i = 0; i < kParameterCount; ++i) {
    const TParameterInfo& p = kParameters[static_cast<std::size_t>(i)];
    // Any null among these texts fails the check before Same would read it.
    if (p.index != i || p.name == nullptr || p.port.symbol == nullptr || p.cli.flag == nullptr)
      return false;
    for (std::int32_t j = 0; j < i; ++j) {
      const TParameterInfo& q = kParameters[static_cast<std::size_t>(j)];
      if (Same(p.name, q.name) || Same(p.port.symbol, q.port.symbol) ||
          Same(p.cli.flag, q.cli.flag))
        return false;
    }
  }
  return true;
}
// A row that is out of order, missing or duplicated stops the build rather than misindexing at run
// time.
static_assert(RowsComplete(),
              "one row per index, in index order, names, symbols and options unique");

}  // namespace

// Example: Gain stored as 5 reads as 3.5 (+120 dB) and a NaN reads as 0.5; a LongNodes value of 2
// in Isolate reads as 1, amplitude 9, and -5 in Remove reads as -4.5, also magnitude 9.
float EngineValue(std::int32_t index, float stored, bool isolate) {
  // Slots 16..31 and any other index outside the table come back unchanged.
  if (index < 0 || index >= kParameterCount) return stored;
  const TParameterInfo& p = kParameters[static_cast<std::size_t>(index)];
  // A switch passes through even when it is NaN; the > 0.5 test reads NaN as off.
  if (p.kind == ParamKind::Switch) return stored;
  if (!std::isfinite(stored)) return p.defaultValue;
  const TEngineBounds& b = p.engine;
  return isolate ? std::clamp(stored, b.isolateLow, b.isolateHigh)
                 : std::clamp(stored, b.low, b.high);
}

// Example: Mode at 1 picks scalePoints[1], "Isolate", and lowers it to "isolate".
std::string SwitchWord(const TParameterInfo& p, float raw) {
  const bool on = SwitchOn(raw);
  if (p.port.kind != PortKind::Enumeration) return on ? "on" : "off";
  std::string word = p.port.scalePoints[on ? 1 : 0];
  // The cast to unsigned char keeps a negative char value out of tolower.
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return word;
}

// Unitless knobs, the node rows included, show their raw position, so toEngine is only ever called
// here with Remove's rule.
double ShownValue(const TParameterInfo& p, float raw) {
  switch (p.port.kind) {
    case PortKind::Toggle:
    case PortKind::Enumeration: return SwitchOn(raw) ? 1.0 : 0.0;
    case PortKind::Number: break;
  }
  switch (p.port.unit) {
    // The knob's position.
    case PortUnit::None: return raw;
    // PhaseWindow at 1 shows pi rad as 180 degrees.
    case PortUnit::Degrees: return p.toEngine(raw, false) * 180.0 / std::numbers::pi;
    case PortUnit::Decibels:
    case PortUnit::Hertz:
    case PortUnit::Octaves: break;
  }
  return p.toEngine(raw, false);
}

// Non-finite values pass unchanged, since neither rounding path applies to them.
double RoundedShown(const TParameterInfo& p, double shown) {
  if (!std::isfinite(shown)) return shown;
  if (p.port.decimals >= 0) {
    const double scale = std::pow(10.0, p.port.decimals);
    // With 0 decimals, 99.6 Hz becomes 100. Adding 0.0 turns a -0.0 left by rounding into +0.0.
    return std::round(shown * scale) / scale + 0.0;
  }
  // Six significant digits: what a float's value is worth showing.
  // (to_chars and from_chars: whatever the process's locale.)
  char text[32];
  // Six significant digits in general format always fit in 32 characters: 0.123456789 becomes
  // 0.123457.
  const auto written =
      std::to_chars(text, text + sizeof text, shown, std::chars_format::general, 6);
  double rounded = shown;
  // If parsing failed, from_chars would leave `rounded` untouched, so the unrounded value would
  // come back.
  std::from_chars(text, written.ptr, rounded);
  return rounded + 0.0;
}

float RawFromShown(const TParameterInfo& p, double shown) {
  switch (p.port.kind) {
    case PortKind::Toggle:
    case PortKind::Enumeration: return shown > 0.5 ? 1.0f : 0.0f;
    case PortKind::Number: break;
  }
  // The default is compared as it is shown. A PhaseWindow typed as the shown 19.6 degrees would
  // otherwise invert to about 0.60012, not 0.6.
  const double shownDefault = DisplayValue(p, p.defaultValue);
  if (std::fabs(shown - shownDefault) <= 1e-9 * std::max(1.0, std::fabs(shownDefault)))
    return p.defaultValue;
  double raw = shown;
  switch (p.port.unit) {
    case PortUnit::None: break;
    // Degrees go back to radians before the inverse, mirroring ShownValue.
    case PortUnit::Degrees: raw = p.fromEngine(shown * std::numbers::pi / 180.0, false); break;
    case PortUnit::Decibels:
    case PortUnit::Hertz:
    case PortUnit::Octaves: raw = p.fromEngine(shown, false); break;
  }
  // A range end as it is shown may lie a rounding beyond the knob's end.
  return static_cast<float>(
      std::clamp(std::isfinite(raw) ? raw : static_cast<double>(p.defaultValue), 0.0, 1.0));
}

const char* UnitText(PortUnit unit) {
  switch (unit) {
    case PortUnit::Decibels: return "dB";
    case PortUnit::Hertz: return "Hz";
    case PortUnit::Octaves: return "octaves";
    case PortUnit::Degrees: return "degrees";
    case PortUnit::None: break;
  }
  // PortUnit::None and any other value reach this line.
  return "";
}

// min and max order the ends whichever way the mapping runs. Gain gives {-20, 20, 0}.
TPortRange PortRangeOf(const TParameterInfo& p) {
  const double a = DisplayValue(p, 0.0f);
  const double b = DisplayValue(p, 1.0f);
  return {std::min(a, b), std::max(a, b), DisplayValue(p, p.defaultValue)};
}

// Matches the row's name ("Gain"), not the port symbol or the command-line flag.
const TParameterInfo* FindParameter(std::string_view name) {
  for (const auto& p : kParameters) {
    if (name == p.name) return &p;
  }
  return nullptr;
}

}  // namespace corvane
