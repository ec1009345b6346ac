// The bundle as the build made it, read through lilv: its description
// against the parameter table and the project's version and license, and
// its presets against the named presets' table.
#include <gtest/gtest.h>
#include <lilv/lilv.h>

#include <pthread.h>
#include <unistd.h>

#include <lv2/log/log.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "corvane/CorvaneX20.h"
#include "corvane/corvane_diagnostics.h"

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

bool HoldsTheDefaults(const TNamedPreset& preset) {
  for (const TParameterInfo& p : kParameters) {
    if (preset.values[static_cast<std::size_t>(p.index)] != p.defaultValue) return false;
  }
  return true;
}

}  // namespace

TEST(Lv2Plugin, TheDescriptionComesFromTheParameterTable) {
  ASSERT_NE(World::Get().plugin(), nullptr)
      << "the bundle under " << CORVANE_LV2_DIR << " was not found";
  const LilvPlugin* plugin = World::Get().plugin();
  LilvWorld* world = World::Get().world();
  EXPECT_EQ(lilv_plugin_get_num_ports(plugin), 21u);
  LilvNode* name = lilv_plugin_get_name(plugin);
  EXPECT_EQ(NodeText(name), "Corvane");
  lilv_node_free(name);
  EXPECT_TRUE(lilv_plugin_has_latency(plugin));
  EXPECT_EQ(lilv_plugin_get_latency_port_index(plugin), kLatencyPort);

  for (const TParameterInfo& p : kParameters) {
    SCOPED_TRACE(p.name);
    const LilvPort* port =
        lilv_plugin_get_port_by_index(plugin, kFirstControl + static_cast<std::uint32_t>(p.index));
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(NodeText(lilv_port_get_symbol(plugin, port)), p.port.symbol);
    LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
    lilv_port_get_range(plugin, port, &def, &min, &max);
    const TPortRange range = PortRangeOf(p);
    EXPECT_NEAR(lilv_node_as_float(def), range.defaultValue,
                1e-6 * std::max(1.0, std::fabs(range.defaultValue)));
    EXPECT_NEAR(lilv_node_as_float(min), range.minimum,
                1e-6 * std::max(1.0, std::fabs(range.minimum)));
    EXPECT_NEAR(lilv_node_as_float(max), range.maximum,
                1e-6 * std::max(1.0, std::fabs(range.maximum)));
    lilv_node_free(def);
    lilv_node_free(min);
    lilv_node_free(max);
    LilvScalePoints* points = lilv_port_get_scale_points(plugin, port);
    EXPECT_EQ(points ? lilv_scale_points_size(points) : 0u,
              p.port.kind == PortKind::Enumeration ? 2u : 0u);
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
  for (const UnitCase& c :
       {UnitCase{kParamGain, "db", false}, UnitCase{kParamBassCutoff, "hz", true},
        UnitCase{kParamTrebleCutoff, "hz", true}, UnitCase{kParamPhaseWindow, "degree", false},
        UnitCase{kParamTrackLow, "hz", false}, UnitCase{kParamTrackRange, "oct", false},
        UnitCase{kParamCentreWidth, "", false}, UnitCase{kParamLongNodes, "", false}}) {
    SCOPED_TRACE(kParameters[c.index].name);
    const LilvPort* port =
        lilv_plugin_get_port_by_index(plugin, kFirstControl + static_cast<std::uint32_t>(c.index));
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
  EXPECT_EQ(ValueOf(PluginUri(), "http://lv2plug.in/ns/lv2core#minorVersion"),
            std::to_string(CORVANE_VERSION_MINOR));
  EXPECT_EQ(ValueOf(PluginUri(), "http://lv2plug.in/ns/lv2core#microVersion"),
            std::to_string(CORVANE_VERSION_PATCH));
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
  for (const TNamedPreset& preset : kNamedPresets) expected += HoldsTheDefaults(preset) ? 0 : 1;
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
    const TNamedPreset* table = FindNamedPreset(name);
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
      const TParameterInfo* p = nullptr;
      for (const TParameterInfo& q : kParameters) {
        if (NodeText(sym) == q.port.symbol) p = &q;
      }
      ASSERT_NE(p, nullptr) << NodeText(sym);
      const double shown = DisplayValue(*p, table->values[static_cast<std::size_t>(p->index)]);
      EXPECT_NEAR(lilv_node_as_float(val), shown, 1e-6 * std::max(1.0, std::fabs(shown)))
          << p->name;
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

// A host's log and URID map, recording what the plug-in logs.
struct HostLog {
  std::vector<std::string> uris;
  std::vector<std::pair<LV2_URID, std::string>> entries;
  LV2_URID_Map map{this, [](LV2_URID_Map_Handle h, const char* uri) -> LV2_URID {
                     auto& list = static_cast<HostLog*>(h)->uris;
                     for (std::size_t i = 0; i < list.size(); ++i) {
                       if (list[i] == uri) return static_cast<LV2_URID>(i + 1);
                     }
                     list.emplace_back(uri);
                     return static_cast<LV2_URID>(list.size());
                   }};
  LV2_Log_Log log{this, &Print, &VPrint};
  LV2_Feature mapFeature{LV2_URID__map, &map};
  LV2_Feature logFeature{LV2_LOG__log, &log};

  static int Print(LV2_Log_Handle h, LV2_URID type, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = VPrint(h, type, format, args);
    va_end(args);
    return n;
  }
  static int VPrint(LV2_Log_Handle h, LV2_URID type, const char* format, va_list args) {
    char text[512];
    const int n = std::vsnprintf(text, sizeof text, format, args);
    static_cast<HostLog*>(h)->entries.emplace_back(type, text);
    return n;
  }
  std::string UriOf(LV2_URID id) const { return id >= 1 && id <= uris.size() ? uris[id - 1] : ""; }
};

}  // namespace

// What the library reports reaches the host's log as warnings, off the
// audio thread: not in run(), but at deactivate (and activate, cleanup).
TEST(Lv2Plugin, ReportsGoToTheHostsLogWhenItOffersOne) {
  ASSERT_NE(World::Get().plugin(), nullptr);
  HostLog host;
  const LV2_Feature* features[] = {&host.mapFeature, &host.logFeature, nullptr};
  LilvInstance* instance = lilv_plugin_instantiate(World::Get().plugin(), 44100.0, features);
  ASSERT_NE(instance, nullptr);
  lilv_instance_activate(instance);
  CorvaneDrainDiagnostics(nullptr, nullptr);
  host.entries.clear();

  // The plug-in's library is this program's: an effect of its own, handed
  // a format it cannot convert, reports into the same ring.
  CorvaneEffect effect = DelphiCreateEffect();
  const CorvaneWaveFormat eightBit{0x55, 2, 44100, 44100 * 2, 2, 8, 0};
  DelphiSetInputFormat(effect, &eightBit);
  std::uint8_t bytes[64] = {};
  DelphiTransformInPlace(effect, bytes, 32);
  DelphiFreeEffect(effect);

  std::vector<float> in(256, 0.1f), out(256);
  for (std::uint32_t p = 0; p < 2; ++p) lilv_instance_connect_port(instance, p, in.data());
  for (std::uint32_t p = 2; p < 4; ++p) lilv_instance_connect_port(instance, p, out.data());
  lilv_instance_run(instance, 256);
  EXPECT_TRUE(host.entries.empty()) << "nothing is logged on the audio thread";

  lilv_instance_deactivate(instance);
  ASSERT_EQ(host.entries.size(), 1u);
  EXPECT_EQ(host.UriOf(host.entries[0].first), LV2_LOG__Warning);
  EXPECT_EQ(host.entries[0].second,
            "Corvane: the input format's samples cannot be converted safely; the buffer was left "
            "unprocessed\n");
  lilv_instance_free(instance);
  EXPECT_EQ(host.entries.size(), 1u) << "drained once";

  // Without the log feature the plug-in runs as before and logs nothing.
  LilvInstance* silent = lilv_plugin_instantiate(World::Get().plugin(), 44100.0, nullptr);
  ASSERT_NE(silent, nullptr);
  lilv_instance_activate(silent);
  lilv_instance_deactivate(silent);
  lilv_instance_free(silent);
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
