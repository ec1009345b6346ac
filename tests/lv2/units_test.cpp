// One set of units: every parameter reads the same in the command line
// (`corvane params` and its options), the plug-in's description and
// presets, and the editor's description (`corvane editor --json`), a value
// read in one can be typed into another, and each of them says what the
// parameter table's row says.
#include <gtest/gtest.h>
#include <lilv/lilv.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/cli_harness.h"
#include "params/named_presets.h"
#include "params/parameters.h"
#include "lv2/lv2_harness.h"

using namespace corvane;
using namespace corvane::clitest;
using namespace corvane::lv2test;

namespace {

// A number as the command line writes it.
std::string Text(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

std::string ToLower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

const std::string kUnits = "http://lv2plug.in/ns/extensions/units#";

// The command line's word for a unit the description names, "" for none.
std::string UnitWord(const std::string& uri) {
  const std::map<std::string, std::string> words = {{"", ""},
                                                    {kUnits + "db", "dB"},
                                                    {kUnits + "hz", "Hz"},
                                                    {kUnits + "oct", "octaves"},
                                                    {kUnits + "degree", "degrees"}};
  const auto found = words.find(uri);
  return found == words.end() ? "?" + uri : found->second;
}

struct PortFacts {
  std::string symbol;
  double minimum = 0.0;
  double maximum = 0.0;
  double defaultValue = 0.0;
  std::string unit;  // the command line's word
  bool toggle = false;
  std::vector<std::string> labels;  // scale points, by value
};

// What the description says of the control port of each parameter.
std::vector<PortFacts> DescribedPorts() {
  const LilvPlugin* plugin = World::Get().plugin();
  LilvWorld* world = World::Get().world();
  LilvNode* unitPredicate = lilv_new_uri(world, (kUnits + "unit").c_str());
  LilvNode* toggled = lilv_new_uri(world, "http://lv2plug.in/ns/lv2core#toggled");
  std::vector<PortFacts> ports;
  for (const TParameterInfo& p : kParameters) {
    const LilvPort* port =
        lilv_plugin_get_port_by_index(plugin, kFirstControl + static_cast<std::uint32_t>(p.index));
    PortFacts facts;
    facts.symbol = NodeText(lilv_port_get_symbol(plugin, port));
    LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
    lilv_port_get_range(plugin, port, &def, &min, &max);
    facts.defaultValue = lilv_node_as_float(def);
    facts.minimum = lilv_node_as_float(min);
    facts.maximum = lilv_node_as_float(max);
    for (LilvNode* n : {def, min, max}) lilv_node_free(n);
    LilvNodes* units = lilv_port_get_value(plugin, port, unitPredicate);
    facts.unit = UnitWord(units ? NodeText(lilv_nodes_get_first(units)) : "");
    lilv_nodes_free(units);
    facts.toggle = lilv_port_has_property(plugin, port, toggled);
    LilvScalePoints* points = lilv_port_get_scale_points(plugin, port);
    facts.labels.resize(points ? lilv_scale_points_size(points) : 0);
    LILV_FOREACH(scale_points, i, points) {
      const LilvScalePoint* point = lilv_scale_points_get(points, i);
      const auto at =
          static_cast<std::size_t>(lilv_node_as_float(lilv_scale_point_get_value(point)));
      if (at < facts.labels.size()) facts.labels[at] = NodeText(lilv_scale_point_get_label(point));
    }
    lilv_scale_points_free(points);
    ports.push_back(facts);
  }
  lilv_node_free(toggled);
  lilv_node_free(unitPredicate);
  return ports;
}

// The value of each control in a preset of the plug-in, by symbol.
std::map<std::string, double> PresetPorts(const std::string& name) {
  LilvWorld* world = World::Get().world();
  LilvNode* preset = lilv_new_uri(world, (std::string(kUri) + "#preset-" + name).c_str());
  lilv_world_load_resource(world, preset);
  LilvNode* port = lilv_new_uri(world, "http://lv2plug.in/ns/lv2core#port");
  LilvNode* symbol = lilv_new_uri(world, "http://lv2plug.in/ns/lv2core#symbol");
  LilvNode* value = lilv_new_uri(world, "http://lv2plug.in/ns/ext/presets#value");
  std::map<std::string, double> values;
  LilvNodes* ports = lilv_world_find_nodes(world, preset, port, nullptr);
  LILV_FOREACH(nodes, i, ports) {
    const LilvNode* entry = lilv_nodes_get(ports, i);
    LilvNode* sym = lilv_world_get(world, entry, symbol, nullptr);
    LilvNode* val = lilv_world_get(world, entry, value, nullptr);
    if (sym != nullptr && val != nullptr) values[NodeText(sym)] = lilv_node_as_float(val);
    lilv_node_free(sym);
    lilv_node_free(val);
  }
  lilv_nodes_free(ports);
  for (LilvNode* n : {preset, port, symbol, value}) lilv_node_free(n);
  return values;
}

// The option of each parameter and the lines `corvane params` prints for it.
struct Listed {
  std::string flag;
  std::string defaultLine;
  std::string rangeLine;
};
std::map<std::string, Listed> ListedParameters() {
  const RunResult run = RunCorvane({"params"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::map<std::string, Listed> listed;
  std::string current;
  std::size_t at = 0;
  while (at < run.out.size()) {
    std::size_t end = run.out.find('\n', at);
    if (end == std::string::npos) end = run.out.size();
    const std::string line = run.out.substr(at, end - at);
    at = end + 1;
    const std::size_t dashes = line.find(" --");
    if (!line.empty() && line[0] != ' ' && dashes != std::string::npos) {
      current = line.substr(0, line.find(' '));
      listed[current].flag = line.substr(line.find_first_not_of(' ', dashes) + 2);
    } else if (line.rfind("    default ", 0) == 0) {
      listed[current].defaultLine = line.substr(12, line.find(" (raw") - 12);
    } else if (line.rfind("    range ", 0) == 0) {
      listed[current].rangeLine = line.substr(10);
    }
  }
  return listed;
}

// The editor's description for these options, as `corvane editor --json`
// prints it.
nlohmann::json EditorValues(const std::vector<std::string>& options) {
  std::vector<std::string> args = {"editor", "--json"};
  args.insert(args.end(), options.begin(), options.end());
  const RunResult run = RunCorvane(args);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return nlohmann::json::parse(run.out);
}

// A control's value as the command line's option takes it.
std::string OptionText(const PortFacts& port, double value) {
  if (!port.labels.empty()) return ToLower(port.labels[value > 0.5 ? 1 : 0]);
  if (port.toggle) return value > 0.5 ? "on" : "off";
  return Text(value);
}

// The editor's value as the same text.
std::string EditorText(const nlohmann::json& value) {
  return value.is_string() ? value.get<std::string>() : Text(value.get<double>());
}

}  // namespace

TEST(OneSetOfUnits, EveryParameterReadsTheSameInTheCommandLineTheDescriptionAndTheEditor) {
  ASSERT_NE(World::Get().plugin(), nullptr);
  const std::vector<PortFacts> ports = DescribedPorts();
  const std::map<std::string, Listed> listed = ListedParameters();
  const nlohmann::json defaults = EditorValues({});
  ASSERT_TRUE(defaults.contains("values"));
  for (const TParameterInfo& p : kParameters) {
    SCOPED_TRACE(p.name);
    const PortFacts& port = ports[static_cast<std::size_t>(p.index)];
    ASSERT_EQ(listed.count(p.name), 1u);
    const Listed& cli = listed.at(p.name);
    // Each value with its unit, as the command line writes it.
    const auto withUnit = [&port](double v) {
      return Text(v) + (port.unit.empty() ? "" : " " + port.unit);
    };
    if (p.kind == ParamKind::Switch) {
      const std::string expected = OptionText(port, port.defaultValue);
      EXPECT_EQ(cli.defaultLine, expected);
      EXPECT_EQ(EditorText(defaults["values"][p.name]), expected);
      if (p.port.kind == PortKind::Enumeration) {
        ASSERT_EQ(port.labels.size(), 2u);
        // The description's labels are the command line's words.
        EXPECT_EQ(cli.rangeLine, ToLower(port.labels[0]) + " or " + ToLower(port.labels[1]));
      } else {
        EXPECT_TRUE(port.toggle);
        EXPECT_EQ(cli.rangeLine, "on or off");
      }
      continue;
    }
    EXPECT_EQ(cli.flag.find("set"), std::string::npos);
    const std::string shownDefault = p.cli.kind == CliKind::NumberOrOff && p.defaultValue >= 1.0f
                                         ? "off (" + withUnit(port.defaultValue) + ")"
                                         : withUnit(port.defaultValue);
    EXPECT_EQ(cli.defaultLine, shownDefault);
    EXPECT_EQ(cli.rangeLine.substr(0, cli.rangeLine.find(", or off")),
              Text(port.minimum) + " to " + withUnit(port.maximum));
    EXPECT_EQ(EditorText(defaults["values"][p.name]), Text(port.defaultValue));
  }

  // Each plug-in preset's values, typed into the command line's options,
  // give an editor that shows those values and holds the preset's raw
  // values (within the precision shown); the command line's own preset of
  // that name shows the same.
  for (const TNamedPreset& preset : kNamedPresets) {
    const std::map<std::string, double> values = PresetPorts(preset.name);
    if (values.empty()) continue;  // not one of the plug-in's presets
    SCOPED_TRACE(preset.name);
    std::vector<std::string> options;
    for (const TParameterInfo& p : kParameters) {
      const PortFacts& port = ports[static_cast<std::size_t>(p.index)];
      ASSERT_EQ(values.count(port.symbol), 1u) << port.symbol;
      options.push_back("--" + listed.at(p.name).flag);
      options.push_back(OptionText(port, values.at(port.symbol)));
    }
    const nlohmann::json typed = EditorValues(options);
    const nlohmann::json named = EditorValues({"--preset", preset.name});
    for (const TParameterInfo& p : kParameters) {
      SCOPED_TRACE(p.name);
      const PortFacts& port = ports[static_cast<std::size_t>(p.index)];
      const std::string expected = OptionText(port, values.at(port.symbol));
      EXPECT_EQ(EditorText(typed["values"][p.name]), expected);
      EXPECT_EQ(EditorText(named["values"][p.name]), expected);
      const double raw = preset.values[static_cast<std::size_t>(p.index)];
      const double mirrored = typed["mirror"][p.name].is_boolean()
                                  ? (typed["mirror"][p.name].get<bool>() ? 1.0 : 0.0)
                                  : typed["mirror"][p.name].get<double>();
      EXPECT_NEAR(mirrored, raw, 2e-3);
    }
  }
}

// Every row of the parameter table reaches every front as the row says:
// the plug-in's description has its port symbol, range, default and kind,
// the command line lists its option, the option given a value sets the raw
// value the table converts it to, the editor shows that value and holds
// that raw value, and a preset saved with it gives the same raw values
// back, under the row's name.
TEST(OneSetOfUnits, EveryTableRowReachesEveryFront) {
  ASSERT_NE(World::Get().plugin(), nullptr);
  const std::vector<PortFacts> ports = DescribedPorts();
  const std::map<std::string, Listed> listed = ListedParameters();

  // A value off the default for every row, as its option takes it.
  std::vector<std::string> options;
  std::map<std::string, std::pair<std::string, float>>
      typed;  // name: the text, the raw value it sets
  for (const TParameterInfo& p : kParameters) {
    SCOPED_TRACE(p.name);
    const PortFacts& port = ports[static_cast<std::size_t>(p.index)];
    const TPortRange range = PortRangeOf(p);
    EXPECT_EQ(port.symbol, p.port.symbol);
    EXPECT_EQ(port.minimum, static_cast<float>(range.minimum));
    EXPECT_EQ(port.maximum, static_cast<float>(range.maximum));
    EXPECT_EQ(port.defaultValue, static_cast<float>(range.defaultValue));
    EXPECT_EQ(port.unit, UnitText(p.port.unit));
    EXPECT_EQ(port.toggle, p.port.kind == PortKind::Toggle);
    if (p.port.kind == PortKind::Enumeration) {
      EXPECT_EQ(port.labels,
                (std::vector<std::string>{p.port.scalePoints[0], p.port.scalePoints[1]}));
    } else {
      EXPECT_TRUE(port.labels.empty());
    }
    ASSERT_EQ(listed.count(p.name), 1u);
    EXPECT_EQ(listed.at(p.name).flag, p.cli.flag);

    std::string text;
    float raw = 0.0f;
    if (p.kind == ParamKind::Switch) {
      raw = SwitchOn(p.defaultValue) ? 0.0f : 1.0f;
      text = SwitchWord(p, raw);
    } else {
      // Three quarters of the knob's travel, as the option writes it; the
      // raw value is what the table reads that text as.
      const double shown = DisplayValue(p, 0.75f);
      text = Text(shown);
      double parsed = 0.0;
      ASSERT_TRUE(std::sscanf(text.c_str(), "%lf", &parsed) == 1);
      raw = RawFromShown(p, parsed);
      EXPECT_NEAR(raw, 0.75f, 2e-3);
    }
    options.push_back(std::string("--") + p.cli.flag);
    options.push_back(text);
    typed[p.name] = {text, raw};
  }

  const auto expectValues = [&typed](const nlohmann::json& editor) {
    for (const TParameterInfo& p : kParameters) {
      SCOPED_TRACE(p.name);
      const auto& [text, raw] = typed.at(p.name);
      EXPECT_EQ(EditorText(editor["values"][p.name]), text);
      const nlohmann::json& mirrored = editor["mirror"][p.name];
      if (p.kind == ParamKind::Switch) {
        EXPECT_EQ(mirrored.get<bool>(), SwitchOn(raw));
      } else {
        EXPECT_EQ(mirrored.get<float>(), raw);
      }
    }
  };
  const nlohmann::json fromOptions = EditorValues(options);
  expectValues(fromOptions);

  ScratchDir dir;
  std::vector<std::string> save = {"preset", "save", dir / "every-row.json"};
  save.insert(save.end(), options.begin(), options.end());
  const RunResult saved = RunCorvane(save);
  ASSERT_EQ(saved.exitCode, 0) << saved.err;
  const nlohmann::json file = nlohmann::json::parse(ReadText(dir / "every-row.json"));
  for (const TParameterInfo& p : kParameters) {
    SCOPED_TRACE(p.name);
    ASSERT_TRUE(file.contains(p.name));
    EXPECT_EQ(file[p.name].get<float>(), typed.at(p.name).second);
  }
  expectValues(EditorValues({"--preset", dir / "every-row.json"}));
}
