// The sixteen parameters of the effect, declared once: index, name, default,
// kind, the mapping from the stored 0..1 value to the quantity the engine
// uses with its unit, the bounds within which the engine reads a stored
// value, the range of values the editor's knobs produce, how a plug-in host
// shows it and the command line's option that sets it. The effect, the
// command line, the editor, the presets and the plug-in wrappers all read
// this table, and every count of parameters derives from it. Adding a
// parameter is one row here (and its index below) and one control in the
// editor's layout. Any thread: it is constant.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

enum class ParamKind : std::uint8_t { Switch, Continuous };

// Indices of the parameters, in table order.
enum ParamIndex : std::int32_t {
  kParamMode = 0,
  kParamGain = 1,
  kParamEnableCentre = 2,
  kParamBassCutoff = 3,
  kParamTrebleCutoff = 4,
  kParamCentreWidth = 5,
  kParamCentreProfile = 6,
  kParamPhaseWindow = 7,
  kParamPhaseProfile = 8,
  kParamEnableLifter = 9,
  kParamTrackLow = 10,
  kParamTrackRange = 11,
  kParamNodeWidth = 12,
  kParamLongNodes = 13,
  kParamTrackNode = 14,
  kParamShortNode = 15,
};

// One past the last index: the table has a row for each index before it.
inline constexpr std::int32_t kParameterCount = kParamShortNode + 1;
// The base object keeps 32 slots; indices 16..31 are stored but feed nothing.
inline constexpr std::int32_t kParameterSlots = 32;

// How people see a parameter, the same in every front (the command line's
// options and listings, the plug-in's controls and presets, the editor's
// description): a number in a unit, an on/off toggle, or a choice between
// two named values (the scale points). The seven knobs without a unit of
// their own (the width, the two profiles and the four node knobs) show the
// knob's position from 0 to 1, which is also their raw value; the node
// levels so read the same in both modes, where the position means
// different amplitudes.
enum class PortKind : std::uint8_t { Number, Toggle, Enumeration };
enum class PortUnit : std::uint8_t { None, Decibels, Hertz, Octaves, Degrees };

struct TPortInfo {
  const char* symbol;  // a C identifier, unique among the parameters
  PortKind kind;
  PortUnit unit;
  bool logarithmic;                        // a host's slider is logarithmic
  std::array<const char*, 2> scalePoints;  // labels of 0 and 1 (Enumeration)
  // Digits after the decimal point a value is shown with, where the mapping
  // makes long fractions (the frequencies and the angle); -1: six
  // significant digits. 0 makes the plug-in's control step in whole units.
  std::int8_t decimals;
};

// The bounds within which the engine reads a finite stored value, in each
// mode: past them the mapping would overflow or feed the engine values that
// do. Infinite for the values whose mapping stays finite for any finite
// value (the switches are read by their > 0.5 test alone).
struct TEngineBounds {
  float low;
  float high;
  float isolateLow;
  float isolateHigh;
};

// How the command line's option of a parameter reads its text.
enum class CliKind : std::uint8_t {
  Number,       // a number in the shown unit
  NumberOrOff,  // a number, or "off" for the raw value 1 (the top of the range)
  OnOff,        // "on" or "off"
  Choice,       // one of the two scale points' words, in lower case
};

struct TCliOption {
  const char* flag;  // the long option's name, without the dashes
  CliKind kind;
  const char* note;  // words the option's help adds after the range ("" for none)
};

struct TParameterInfo {
  std::int32_t index;
  const char* name;  // the parameter's name, as hosts and presets see it
  ParamKind kind;
  float defaultValue;
  const char* quantity;  // what the engine makes of it
  const char* unit;      // unit of the engine quantity ("" for plain numbers)
  // The engine quantity for a stored value; `isolate` matters only for the
  // node amplitudes, whose rule depends on the mode.
  double (*toEngine)(double value, bool isolate);
  // The stored value for an engine quantity (the inverse of toEngine), or
  // none for quantities that are not invertible (switches).
  double (*fromEngine)(double quantity, bool isolate);
  const char* atZero;    // what the value 0 means
  const char* atOne;     // what the value 1 means
  TEngineBounds engine;  // where the engine's reading is held (EngineValue)
  TPortInfo port;        // how a plug-in host shows it
  TCliOption cli;        // the command line's option
};

extern const std::array<TParameterInfo, kParameterCount> kParameters;

// Looks a parameter up by its name (exact, case-sensitive); none if unknown.
const TParameterInfo* FindParameter(std::string_view name);

// The value people see for a raw value, exact (toggles and enumerations
// read 1 above 0.5), and the raw value, within 0..1, for one they give: the
// value the default is shown as gives exactly the default, so that a
// default read anywhere and typed anywhere else is the effect's own.
double ShownValue(const TParameterInfo& p, float raw);
float RawFromShown(const TParameterInfo& p, double shown);
// A switch's position in words, as the command line takes it and every
// front shows it: the scale point's label in lower case for an enumeration
// ("remove", "isolate"), "on" or "off" for a toggle.
std::string SwitchWord(const TParameterInfo& p, float raw);
// A shown value at its parameter's precision (TPortInfo::decimals).
double RoundedShown(const TParameterInfo& p, double shown);
// The value as every front shows it: ShownValue at its precision.
inline double DisplayValue(const TParameterInfo& p, float raw) {
  return RoundedShown(p, ShownValue(p, raw));
}
// The unit's short name as the command line writes it after a number
// ("dB", "Hz", "octaves", "degrees"), or "" for none.
const char* UnitText(PortUnit unit);

// The range and the default in the shown unit, as they are shown
// (minimum below maximum): the raw values 0 and 1 and the default.
struct TPortRange {
  double minimum;
  double maximum;
  double defaultValue;
};
TPortRange PortRangeOf(const TParameterInfo& p);

// A switch is on when its stored value is strictly greater than 0.5.
inline bool SwitchOn(float value) { return value > 0.5f; }

// The mappings, also used directly by the engine's owner.
double GainDbFromValue(double v);                       // (v - 0.5) * 40
double GainFactorFromValue(double v);                   // 10^(dB / 20)
double BassCutoffHzFromValue(double v);                 // 50 * 2^(4v)
double TrebleCutoffHzFromValue(double v);               // 2000 * 2^(4v)
double PhaseWindowFromValue(double v);                  // pi / 2^(8(1 - v)) radians
double NodeAmplitudeFromValue(double v, bool isolate);  // isolate: 10^v - 1; remove: -2v

// The value the engine maps for a stored value. What is stored and read
// back stays exactly what the host gave; only the engine's reading is
// guarded, so that no value makes the audio non-finite:
// - a value that is not finite reads as the parameter's default;
// - a finite value is held within the row's engine bounds in the mode
//   given (TParameterInfo::engine).
// Values in 0..1 always read unchanged. The switches are read by their
// > 0.5 test alone and pass through; so does an index outside the table.
float EngineValue(std::int32_t index, float stored, bool isolate);

}  // namespace corvane
