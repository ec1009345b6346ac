// The bundle as the build made it, read through lilv: its description
// against the parameter table and the project's version and license, and
// its presets against the named presets' table.
#include <gtest/gtest.h>
#include <lilv/lilv.h>

#include <pthread.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "params/named_presets.h"
#include "params/parameters.h"
#include "lv2/lv2_harness.h"

using namespace corvane;
using namespace corvane::lv2test;

namespace {

const LilvNode* PluginUri() { return lilv_plugin_get_uri(World::Get().plugin()); }

// The one value of a property of a subject, as text ("" when there is none).
std::string ValueOf(const LilvNode* subject, const char* property) {
  LilvWorld* world = World::Get().world();
  LilvNode* predicate = lilv_new_uri(world, property);
  LilvNode* value = lilv_world_get(world, subject, predicate, nullptr);
  std::string text = NodeText(value);
  lilv_node_free(value);
  lilv_node_free(predicate);
  return text;
}

bool HoldsTheDefaults(const NamedPreset& preset) {
  for (const ParameterInfo& p : kParameters) {
    if (preset.values[static_cast<std::size_t>(p.index)] != p.defaultValue) return false;
  }
  return true;
}

}  // namespace

TEST(Lv2Plugin, TheDescriptionComesFromTheParameterTable) {
  ASSERT_NE(World::Get().plugin(), nullptr) << "the bundle under " << CORVANE_LV2_DIR << " was not found";
  const LilvPlugin* plugin = World::Get().plugin();
  LilvWorld* world = World::Get().world();
  EXPECT_EQ(lilv_plugin_get_num_ports(plugin), 21u);
  LilvNode* name = lilv_plugin_get_name(plugin);
  EXPECT_EQ(NodeText(name), "Corvane");
  lilv_node_free(name);
  EXPECT_TRUE(lilv_plugin_has_latency(plugin));
  EXPECT_EQ(lilv_plugin_get_latency_port_index(plugin), kLatencyPort);

  for (const ParameterInfo& p : kParameters) {
    SCOPED_TRACE(p.name);
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, kFirstControl + static_cast<std::uint32_t>(p.index));
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(NodeText(lilv_port_get_symbol(plugin, port)), p.port.symbol);
    LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
    lilv_port_get_range(plugin, port, &def, &min, &max);
    const PortRange range = PortRangeOf(p);
    EXPECT_NEAR(lilv_node_as_float(def), range.defaultValue, 1e-6 * std::max(1.0, std::fabs(range.defaultValue)));
    EXPECT_NEAR(lilv_node_as_float(min), range.minimum, 1e-6 * std::max(1.0, std::fabs(range.minimum)));
    EXPECT_NEAR(lilv_node_as_float(max), range.maximum, 1e-6 * std::max(1.0, std::fabs(range.maximum)));
    lilv_node_free(def);
    lilv_node_free(min);
    lilv_node_free(max);
    LilvScalePoints* points = lilv_port_get_scale_points(plugin, port);
    EXPECT_EQ(points ? lilv_scale_points_size(points) : 0u, p.port.kind == PortKind::Enumeration ? 2u : 0u);
    lilv_scale_points_free(points);
  }
  // The units the command line shows, from the LV2 units vocabulary that
  // hosts know; the knobs without a unit show their position, the band
  // edges step in whole hertz.
  LilvNode* unitPredicate = lilv_new_uri(world, "http://lv2plug.in/ns/extensions/units#unit");
  LilvNode* integer = lilv_new_uri(world, "http://lv2plug.in/ns/lv2core#integer");
  struct UnitCase {
    std::int32_t index;
    const char* unit;  // "" for none
    bool integer;
  };
  const std::string units = "http://lv2plug.in/ns/extensions/units#";
  for (const UnitCase& c : {UnitCase{kParamGain, "db", false}, UnitCase{kParamBassCutoff, "hz", true},
                            UnitCase{kParamTrebleCutoff, "hz", true}, UnitCase{kParamPhaseWindow, "degree", false},
                            UnitCase{kParamTrackLow, "hz", false}, UnitCase{kParamTrackRange, "oct", false},
                            UnitCase{kParamCentreWidth, "", false}, UnitCase{kParamLongNodes, "", false}}) {
    SCOPED_TRACE(kParameters[c.index].name);
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, kFirstControl + static_cast<std::uint32_t>(c.index));
    LilvNodes* found = lilv_port_get_value(plugin, port, unitPredicate);
    if (*c.unit == '\0') {
      EXPECT_EQ(found ? lilv_nodes_size(found) : 0u, 0u);
    } else {
      ASSERT_EQ(found ? lilv_nodes_size(found) : 0u, 1u);
      EXPECT_EQ(NodeText(lilv_nodes_get_first(found)), units + c.unit);
    }
    lilv_nodes_free(found);
    EXPECT_EQ(lilv_port_has_property(plugin, port, integer), c.integer);
  }
  lilv_node_free(integer);
  lilv_node_free(unitPredicate);

  // Who makes it, under which license, which version: hosts show them.
  LilvNode* author = lilv_plugin_get_author_name(plugin);
  EXPECT_EQ(NodeText(author), "Corvane");
  lilv_node_free(author);
  EXPECT_EQ(ValueOf(PluginUri(), "http://usefulinc.com/ns/doap#license"), CORVANE_LICENSE_URI);
  EXPECT_EQ(ValueOf(PluginUri(), "http://lv2plug.in/ns/lv2core#minorVersion"), std::to_string(CORVANE_VERSION_MINOR));
  EXPECT_EQ(ValueOf(PluginUri(), "http://lv2plug.in/ns/lv2core#microVersion"), std::to_string(CORVANE_VERSION_PATCH));
}

// Hosts list the named presets under their names, but for one that holds
// the effect's defaults (hosts have their own entry for those), and each
// sets every control to the value of the presets' table as it is shown.
TEST(Lv2Plugin, TheNamedPresetsAreThePluginsPresets) {
  ASSERT_NE(World::Get().plugin(), nullptr);
  LilvWorld* world = World::Get().world();
  LilvNode* presetClass = lilv_new_uri(world, "http://lv2plug.in/ns/ext/presets#Preset");
  LilvNode* label = lilv_new_uri(world, "http://www.w3.org/2000/01/rdf-schema#label");
  LilvNode* port = lilv_new_uri(world, "http://lv2plug.in/ns/lv2core#port");
  LilvNode* symbol = lilv_new_uri(world, "http://lv2plug.in/ns/lv2core#symbol");
  LilvNode* value = lilv_new_uri(world, "http://lv2plug.in/ns/ext/presets#value");
  LilvNodes* presets = lilv_plugin_get_related(World::Get().plugin(), presetClass);
  ASSERT_NE(presets, nullptr);
  std::size_t expected = 0;
  for (const NamedPreset& preset : kNamedPresets) expected += HoldsTheDefaults(preset) ? 0 : 1;
  EXPECT_LT(expected, kNamedPresets.size()) << "the table no longer has a preset of the defaults";
  EXPECT_EQ(lilv_nodes_size(presets), expected);
  LILV_FOREACH(nodes, i, presets) {
    const LilvNode* preset = lilv_nodes_get(presets, i);
    lilv_world_load_resource(world, preset);
    LilvNodes* labels = lilv_world_find_nodes(world, preset, label, nullptr);
    ASSERT_NE(labels, nullptr);
    const std::string name = NodeText(lilv_nodes_get_first(labels));
    lilv_nodes_free(labels);
    SCOPED_TRACE(name);
    const NamedPreset* table = FindNamedPreset(name);
    ASSERT_NE(table, nullptr);
    EXPECT_FALSE(HoldsTheDefaults(*table));
    LilvNodes* ports = lilv_world_find_nodes(world, preset, port, nullptr);
    ASSERT_NE(ports, nullptr);
    EXPECT_EQ(lilv_nodes_size(ports), static_cast<unsigned>(kParameterCount));
    LILV_FOREACH(nodes, j, ports) {
      const LilvNode* entry = lilv_nodes_get(ports, j);
      LilvNode* sym = lilv_world_get(world, entry, symbol, nullptr);
      LilvNode* val = lilv_world_get(world, entry, value, nullptr);
      ASSERT_NE(sym, nullptr);
      ASSERT_NE(val, nullptr);
      const ParameterInfo* p = nullptr;
      for (const ParameterInfo& q : kParameters) {
        if (NodeText(sym) == q.port.symbol) p = &q;
      }
      ASSERT_NE(p, nullptr) << NodeText(sym);
      const double shown = DisplayValue(*p, table->values[static_cast<std::size_t>(p->index)]);
      EXPECT_NEAR(lilv_node_as_float(val), shown, 1e-6 * std::max(1.0, std::fabs(shown))) << p->name;
      lilv_node_free(sym);
      lilv_node_free(val);
    }
    lilv_nodes_free(ports);
  }
  lilv_nodes_free(presets);
  for (LilvNode* n : {presetClass, label, port, symbol, value}) lilv_node_free(n);
}

TEST(Lv2Plugin, RatesTheEffectCannotTakeFailInstantiation) {
  ASSERT_NE(World::Get().plugin(), nullptr);
  for (double rate : {0.0, -44100.0, 44100.5, std::nan(""), 1e12}) {
    LilvInstance* instance = lilv_plugin_instantiate(World::Get().plugin(), rate, nullptr);
    EXPECT_EQ(instance, nullptr) << rate;
    if (instance) lilv_instance_free(instance);
  }
}

namespace {

// A host's audio thread as JACK makes it: cancellable at any instruction,
// running the plug-in over and over until the host cancels it.
void* RunUntilCancelled(void* instance) {
  pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, nullptr);
  for (;;) lilv_instance_run(static_cast<LilvInstance*>(instance), 1024);
  return nullptr;
}

// Twenty audio threads, each cancelled after a few milliseconds of run();
// ends the process with 0 when all went.
[[noreturn]] void CancelAudioThreads() {
  Host host(44100.0);
  if (!host.Ok()) std::_Exit(2);
  std::vector<float> in(1024), outLeft(1024), outRight(1024);
  for (std::size_t t = 0; t < in.size(); ++t) in[t] = std::sin(0.05f * static_cast<float>(t));
  host.ConnectAudio(in.data(), in.data(), outLeft.data(), outRight.data());
  for (int i = 0; i < 20; ++i) {
    pthread_t thread;
    if (pthread_create(&thread, nullptr, RunUntilCancelled, host.Instance()) != 0) std::_Exit(3);
    ::usleep(static_cast<useconds_t>(2000 + 997 * i % 9000));
    pthread_cancel(thread);
    pthread_join(thread, nullptr);
  }
  std::_Exit(0);
}

}  // namespace

// A host that shuts down cancels its audio thread wherever it is, often in
// the middle of run(): the program goes on (and ends) normally.
TEST(Lv2Plugin, AHostCancellingItsAudioThreadInRunEndsNormally) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' runtimes do not follow a thread cancelled at any instruction";
#endif
  ASSERT_NE(World::Get().plugin(), nullptr);
  EXPECT_EXIT(CancelAudioThreads(), ::testing::ExitedWithCode(0), "");
}

