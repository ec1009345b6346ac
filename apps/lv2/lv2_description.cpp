// corvane-lv2-ttl: writes the plug-in bundle's description, manifest.ttl,
// corvane.ttl and presets.ttl, into the folder given, from the one
// parameter table (a control port per parameter with its symbol, unit,
// range, default, precision and scale points), the named presets' table
// (each a preset that hosts list under its name, but for one that holds
// the effect's defaults: every host offers its own entry for those) and
// the project's version and license, which the build passes in. Run by the
// build.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "params/named_presets.h"
#include "params/parameters.h"
#include "lv2_ports.h"

namespace {

using namespace corvane;
using namespace corvane::lv2;

std::string Number(double v) {
  char text[40];
  // Seven digits: what a float holds, without the rounding noise of a
  // percent computed from a float (60, not 60.0000024).
  std::snprintf(text, sizeof text, "%.7g", v);
  std::string s = text;
  // Turtle reads "1" as an integer; the ranges are decimals.
  if (s.find_first_of(".eE") == std::string::npos) s += ".0";
  return s;
}

// "EnableCentre" -> "Enable Centre".
std::string Label(const char* name) {
  std::string label;
  for (const char* c = name; *c != '\0'; ++c) {
    if (c != name && *c >= 'A' && *c <= 'Z') label += ' ';
    label += *c;
  }
  return label;
}

// Units of the LV2 units vocabulary, which hosts know by name.
std::string Unit(PortUnit unit) {
  switch (unit) {
    case PortUnit::Decibels: return "units:db";
    case PortUnit::Hertz: return "units:hz";
    case PortUnit::Octaves: return "units:oct";
    case PortUnit::Degrees: return "units:degree";
    case PortUnit::None: break;
  }
  return "";
}

std::string AudioPort(std::uint32_t index, bool input, const char* symbol, const char* name) {
  std::ostringstream out;
  out << "[\n    a lv2:AudioPort , " << (input ? "lv2:InputPort" : "lv2:OutputPort") << " ;\n"
      << "    lv2:index " << index << " ;\n    lv2:symbol \"" << symbol << "\" ;\n    lv2:name \""
      << name << "\"\n  ]";
  return out.str();
}

std::string ControlPort(const TParameterInfo& p) {
  const TPortRange range = PortRangeOf(p);
  std::ostringstream out;
  out << "[\n    a lv2:InputPort , lv2:ControlPort ;\n"
      << "    lv2:index " << kFirstControlPort + static_cast<std::uint32_t>(p.index) << " ;\n"
      << "    lv2:symbol \"" << p.port.symbol << "\" ;\n"
      << "    lv2:name \"" << Label(p.name) << "\" ;\n"
      << "    rdfs:comment \"" << p.quantity << "\" ;\n"
      << "    lv2:default " << Number(range.defaultValue) << " ;\n"
      << "    lv2:minimum " << Number(range.minimum) << " ;\n"
      << "    lv2:maximum " << Number(range.maximum);
  switch (p.port.kind) {
    case PortKind::Toggle: out << " ;\n    lv2:portProperty lv2:toggled"; break;
    case PortKind::Enumeration:
      out << " ;\n    lv2:portProperty lv2:integer , lv2:enumeration ;\n    lv2:scalePoint [ "
             "rdfs:label \""
          << p.port.scalePoints[0] << "\" ; rdf:value 0.0 ] , [ rdfs:label \""
          << p.port.scalePoints[1] << "\" ; rdf:value 1.0 ]";
      break;
    case PortKind::Number:
      // Whole units where that is the precision shown (the band edges in
      // hertz): hosts then step and show them as whole numbers.
      if (p.port.decimals == 0) out << " ;\n    lv2:portProperty lv2:integer";
      break;
  }
  if (p.port.logarithmic) out << " ;\n    lv2:portProperty pprops:logarithmic";
  const std::string unit = Unit(p.port.unit);
  if (!unit.empty()) out << " ;\n    units:unit " << unit;
  out << "\n  ]";
  return out.str();
}

const char* kPrefixes =
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix log: <http://lv2plug.in/ns/ext/log#> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n";

std::string PresetUri(const TNamedPreset& preset) {
  return std::string(kPluginUri) + "#preset-" + preset.name;
}

// A preset that holds the effect's defaults would only repeat the entry
// every host has for the plug-in's defaults.
bool HoldsTheDefaults(const TNamedPreset& preset) {
  for (const TParameterInfo& p : kParameters) {
    if (preset.values[static_cast<std::size_t>(p.index)] != p.defaultValue) return false;
  }
  return true;
}

std::string Manifest() {
  std::ostringstream out;
  out << kPrefixes << "<" << kPluginUri << ">\n  a lv2:Plugin ;\n  lv2:binary <" << kDspBinary
      << "> ;\n  rdfs:seeAlso <corvane.ttl> .\n\n"
      << "<" << kUiUri << ">\n  a ui:X11UI ;\n  ui:binary <" << kUiBinary
      << "> ;\n  rdfs:seeAlso <corvane.ttl> .\n\n"
      << "<" << kGtk3UiUri << ">\n  a ui:Gtk3UI ;\n  ui:binary <" << kUiBinary
      << "> ;\n  rdfs:seeAlso <corvane.ttl> .\n";
  for (const TNamedPreset& preset : kNamedPresets) {
    if (HoldsTheDefaults(preset)) continue;
    out << "\n<" << PresetUri(preset) << ">\n  a pset:Preset ;\n  lv2:appliesTo <" << kPluginUri
        << "> ;\n  rdfs:seeAlso <presets.ttl> .\n";
  }
  return out.str();
}

// Every named preset with the value of each of the sixteen controls, as
// hosts show it.
std::string Presets() {
  std::ostringstream out;
  out << kPrefixes;
  for (const TNamedPreset& preset : kNamedPresets) {
    if (HoldsTheDefaults(preset)) continue;
    out << "<" << PresetUri(preset) << ">\n  a pset:Preset ;\n  lv2:appliesTo <" << kPluginUri
        << "> ;\n"
        << "  rdfs:label \"" << preset.name << "\" ;\n  rdfs:comment \"" << preset.description
        << "\" ;\n  lv2:port";
    const char* separator = " ";
    for (const TParameterInfo& p : kParameters) {
      out << separator << "[\n    lv2:symbol \"" << p.port.symbol << "\" ;\n    pset:value "
          << Number(DisplayValue(p, preset.values[static_cast<std::size_t>(p.index)])) << "\n  ]";
      separator = " , ";
    }
    out << " .\n\n";
  }
  return out.str();
}

std::string Description() {
  std::ostringstream out;
  out << kPrefixes << "<" << kPluginUri << ">\n"
      << "  a lv2:Plugin , lv2:SpatialPlugin , doap:Project ;\n"
      << "  doap:name \"Corvane\" ;\n"
      << "  doap:maintainer [ foaf:name \"Corvane\" ] ;\n"
      << "  doap:license <" << CORVANE_LICENSE_URI
      << "> ;\n"
      // In step with the project's version (the major version is the URI's).
      << "  lv2:minorVersion " << CORVANE_VERSION_MINOR << " ;\n"
      << "  lv2:microVersion " << CORVANE_VERSION_PATCH << " ;\n"
      << "  rdfs:comment \"Removes (karaoke) or isolates (vocals) the centre of a stereo "
         "recording.\" ;\n"
      << "  lv2:optionalFeature lv2:hardRTCapable , log:log , urid:map ;\n"
      << "  ui:ui <" << kGtk3UiUri << "> , <" << kUiUri << "> ;\n"
      << "  lv2:port " << AudioPort(kPortInLeft, true, "in_l", "In L") << " , "
      << AudioPort(kPortInRight, true, "in_r", "In R") << " , "
      << AudioPort(kPortOutLeft, false, "out_l", "Out L") << " , "
      << AudioPort(kPortOutRight, false, "out_r", "Out R");
  for (const TParameterInfo& p : kParameters) out << " , " << ControlPort(p);
  out << " , [\n    a lv2:OutputPort , lv2:ControlPort ;\n    lv2:index " << kPortLatency
      << " ;\n    lv2:symbol \"latency\" ;\n    lv2:name \"Latency\" ;\n"
      << "    lv2:designation lv2:latency ;\n    lv2:portProperty lv2:reportsLatency , lv2:integer "
         ";\n"
      << "    lv2:minimum 0 ;\n    lv2:maximum 262144 ;\n    units:unit units:frame\n  ] .\n\n"
      // The editor: a fixed size that the user cannot change, embedded in
      // the host's window or shown in a window of its own.
      << "<" << kUiUri << ">\n  a ui:X11UI ;\n"
      << "  lv2:optionalFeature ui:parent , ui:resize , ui:noUserResize , ui:fixedSize ;\n"
      << "  lv2:extensionData ui:idleInterface , ui:showInterface .\n\n"
      // The same editor in a GTK 3 host's widget.
      << "<" << kGtk3UiUri << ">\n  a ui:Gtk3UI ;\n"
      << "  lv2:optionalFeature ui:noUserResize , ui:fixedSize .\n";
  return out.str();
}

bool Write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: corvane-lv2-ttl BUNDLE_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  if (!Write(dir + "/manifest.ttl", Manifest()) || !Write(dir + "/corvane.ttl", Description()) ||
      !Write(dir + "/presets.ttl", Presets())) {
    std::fprintf(stderr, "corvane-lv2-ttl: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
