// A plug-in host of our own, through lilv: the bundle as the build made
// it, its description against the parameter table and its presets against
// the named presets' table, the audio against
// `corvane process` in the same drive mode, host blocks of any size, and a
// run() that allocates nothing from its first call.
#include <gtest/gtest.h>
#include <lilv/lilv.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_harness.h"
#include "effect/named_presets.h"
#include "effect/parameters.h"
#include "effect/stream_timing.h"
#include "realtime/allocation_counter.h"

using namespace corvane;
using namespace corvane::clitest;

namespace {

constexpr const char* kUri = "urn:corvane:plugins:vocal-remover";
constexpr std::uint32_t kFirstControl = 4;
constexpr std::uint32_t kLatencyPort = 20;

// One lilv world on the build's bundle folder.
class World {
 public:
  World() {
    setenv("LV2_PATH", CORVANE_LV2_DIR, 1);
    world_ = lilv_world_new();
    lilv_world_load_all(world_);
    LilvNode* uri = lilv_new_uri(world_, kUri);
    plugin_ = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), uri);
    lilv_node_free(uri);
  }
  ~World() { lilv_world_free(world_); }
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  LilvWorld* world() const { return world_; }
  const LilvPlugin* plugin() const { return plugin_; }

 private:
  LilvWorld* world_ = nullptr;
  const LilvPlugin* plugin_ = nullptr;
};

World& TheWorld() {
  static World world;
  return world;
}

// An instance with its ports connected to buffers of `block` frames.
class Host {
 public:
  Host(double rate, std::uint32_t block) : block_(block), in_(2, std::vector<float>(block)), out_(2, std::vector<float>(block)) {
    instance_ = lilv_plugin_instantiate(TheWorld().plugin(), rate, nullptr);
    if (instance_ == nullptr) return;
    for (const ParameterInfo& p : kParameters) controls_[p.index] = static_cast<float>(PortRangeOf(p).defaultValue);
    lilv_instance_connect_port(instance_, 0, in_[0].data());
    lilv_instance_connect_port(instance_, 1, in_[1].data());
    lilv_instance_connect_port(instance_, 2, out_[0].data());
    lilv_instance_connect_port(instance_, 3, out_[1].data());
    for (std::uint32_t i = 0; i < 16; ++i) lilv_instance_connect_port(instance_, kFirstControl + i, &controls_[i]);
    lilv_instance_connect_port(instance_, kLatencyPort, &latency_);
    lilv_instance_activate(instance_);
  }
  ~Host() {
    if (instance_ == nullptr) return;
    lilv_instance_deactivate(instance_);
    lilv_instance_free(instance_);
  }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  bool Ok() const { return instance_ != nullptr; }
  void Set(std::int32_t index, float portValue) { controls_[index] = portValue; }
  float Latency() const { return latency_; }

  // Runs interleaved stereo audio through in blocks; returns the output.
  std::vector<float> Process(const std::vector<float>& interleaved) {
    std::vector<float> result(interleaved.size());
    const std::size_t frames = interleaved.size() / 2;
    for (std::size_t at = 0; at < frames; at += block_) {
      const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::size_t>(block_, frames - at));
      for (std::uint32_t i = 0; i < n; ++i) {
        in_[0][i] = interleaved[2 * (at + i)];
        in_[1][i] = interleaved[2 * (at + i) + 1];
      }
      Run(n);
      for (std::uint32_t i = 0; i < n; ++i) {
        result[2 * (at + i)] = out_[0][i];
        result[2 * (at + i) + 1] = out_[1][i];
      }
    }
    return result;
  }
  void RunEmpty() { Run(0); }
  // Allocations made inside run() so far.
  std::uint64_t RunAllocations() const { return runAllocations_; }

 private:
  std::uint32_t block_;
  LilvInstance* instance_ = nullptr;
  std::vector<std::vector<float>> in_, out_;
  float controls_[16] = {};
  float latency_ = -1.0f;
  std::uint64_t runAllocations_ = 0;

  void Run(std::uint32_t frames) {
    const std::uint64_t before = alloc_probe::AllocationCount();
    lilv_instance_run(instance_, frames);
    runAllocations_ += alloc_probe::AllocationCount() - before;
  }
};

std::string NodeText(const LilvNode* node) { return node ? lilv_node_as_string(node) : ""; }

}  // namespace

TEST(Lv2Plugin, TheDescriptionComesFromTheParameterTable) {
  ASSERT_NE(TheWorld().plugin(), nullptr) << "the bundle under " << CORVANE_LV2_DIR << " was not found";
  const LilvPlugin* plugin = TheWorld().plugin();
  LilvWorld* world = TheWorld().world();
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
  // The units the command line shows.
  LilvNode* unitPredicate = lilv_new_uri(world, "http://lv2plug.in/ns/extensions/units#unit");
  struct UnitCase {
    std::int32_t index;
    const char* unit;
  };
  for (const UnitCase& c : {UnitCase{kParamGain, "http://lv2plug.in/ns/extensions/units#db"},
                            UnitCase{kParamBassCutoff, "http://lv2plug.in/ns/extensions/units#hz"},
                            UnitCase{kParamTrackRange, "http://lv2plug.in/ns/extensions/units#oct"},
                            UnitCase{kParamCentreWidth, "http://lv2plug.in/ns/extensions/units#pc"}}) {
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, kFirstControl + static_cast<std::uint32_t>(c.index));
    LilvNodes* units = lilv_port_get_value(plugin, port, unitPredicate);
    ASSERT_EQ(units ? lilv_nodes_size(units) : 0u, 1u) << c.index;
    EXPECT_EQ(NodeText(lilv_nodes_get_first(units)), c.unit);
    lilv_nodes_free(units);
  }
  lilv_node_free(unitPredicate);
}

// Hosts list the named presets under their names, and each sets every
// control to the value of the presets' table.
TEST(Lv2Plugin, TheNamedPresetsAreThePluginsPresets) {
  ASSERT_NE(TheWorld().plugin(), nullptr);
  LilvWorld* world = TheWorld().world();
  LilvNode* presetClass = lilv_new_uri(world, "http://lv2plug.in/ns/ext/presets#Preset");
  LilvNode* label = lilv_new_uri(world, "http://www.w3.org/2000/01/rdf-schema#label");
  LilvNode* port = lilv_new_uri(world, "http://lv2plug.in/ns/lv2core#port");
  LilvNode* symbol = lilv_new_uri(world, "http://lv2plug.in/ns/lv2core#symbol");
  LilvNode* value = lilv_new_uri(world, "http://lv2plug.in/ns/ext/presets#value");
  LilvNodes* presets = lilv_plugin_get_related(TheWorld().plugin(), presetClass);
  ASSERT_NE(presets, nullptr);
  EXPECT_EQ(lilv_nodes_size(presets), kNamedPresets.size());
  std::size_t found = 0;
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
    ++found;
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
      EXPECT_NEAR(RawFromPortValue(*p, lilv_node_as_float(val)), table->values[static_cast<std::size_t>(p->index)],
                  1e-5)
          << p->name;
      lilv_node_free(sym);
      lilv_node_free(val);
    }
    lilv_nodes_free(ports);
  }
  EXPECT_EQ(found, kNamedPresets.size());
  lilv_nodes_free(presets);
  for (LilvNode* n : {presetClass, label, port, symbol, value}) lilv_node_free(n);
}

TEST(Lv2Plugin, RatesTheEffectCannotTakeFailInstantiation) {
  ASSERT_NE(TheWorld().plugin(), nullptr);
  for (double rate : {0.0, -44100.0, 44100.5, std::nan(""), 1e12}) {
    LilvInstance* instance = lilv_plugin_instantiate(TheWorld().plugin(), rate, nullptr);
    EXPECT_EQ(instance, nullptr) << rate;
    if (instance) lilv_instance_free(instance);
  }
}

// The plug-in's output, shifted by the latency it reports, is what
// `corvane process --drive reblocking` writes, whatever the host's block.
TEST(Lv2Plugin, OutputEqualsTheCommandLineForAnyHostBlock) {
  ASSERT_NE(TheWorld().plugin(), nullptr);
  ScratchDir dir;
  struct Case {
    int rate;
    const char* mode;
    bool lifter;
  };
  for (const Case& c : {Case{44100, "remove", false}, Case{44100, "isolate", false}, Case{96000, "remove", false},
                        Case{96000, "isolate", false}, Case{44100, "isolate", true}}) {
    SCOPED_TRACE(std::string(c.mode) + " at " + std::to_string(c.rate) + (c.lifter ? " with the lifter" : ""));
    const std::int64_t latency = ReblockingLatencyFor(c.rate);
    Audio input = Noise(c.rate, c.rate, 2, 0.3f, 7);
    const Audio centre = CentreTone(c.rate, c.rate);
    for (std::size_t i = 0; i < input.samples.size(); ++i) input.samples[i] += centre.samples[i];
    const std::string in = dir / "in.wav";
    const std::string ref = dir / (std::string("ref-") + c.mode + std::to_string(c.rate) + (c.lifter ? "L" : "") + ".wav");
    WriteAudio(in, input, 0x010006);  // WAV, 32-bit float
    const RunResult r = RunCorvane({"process", in, "-o", ref, "--mode", c.mode, "--drive", "reblocking", "--quiet",
                                    "--lifter", c.lifter ? "on" : "off", "--preset", "default", "--balance", "off"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Audio expected = ReadAudio(ref);

    std::vector<float> padded = input.samples;
    padded.resize(padded.size() + 2 * static_cast<std::size_t>(latency), 0.0f);
    for (std::uint32_t block : {1u, 64u, 1000u, 4096u}) {
      Host host(c.rate, block);
      ASSERT_TRUE(host.Ok());
      host.Set(kParamMode, std::string(c.mode) == "isolate" ? 1.0f : 0.0f);
      host.Set(kParamEnableLifter, c.lifter ? 1.0f : 0.0f);
      const std::vector<float> out = host.Process(padded);
      EXPECT_EQ(host.Latency(), static_cast<float>(latency));
      double worst = 0.0;
      for (std::size_t i = 0; i < expected.samples.size(); ++i) {
        worst = std::max(worst, std::fabs(static_cast<double>(out[i + 2 * static_cast<std::size_t>(latency)]) -
                                          expected.samples[i]));
      }
      // Equal but for the lifter's silence floor, which the process-wide
      // generator draws differently in two processes.
      EXPECT_LE(worst, c.lifter ? 1e-6 : 0.0) << "host blocks of " << block;
    }
  }
}

TEST(Lv2Plugin, RunAllocatesNothingFromItsFirstCallAndTakesControlChanges) {
  ASSERT_NE(TheWorld().plugin(), nullptr);
  Host host(48000, 512);
  ASSERT_TRUE(host.Ok());
  const Audio centre = CentreTone(48000, 48000 * 2);
  const std::vector<float> first(centre.samples.begin(), centre.samples.begin() + 2 * 48000);
  const std::vector<float> second(centre.samples.begin() + 2 * 48000, centre.samples.end());
  host.Set(kParamEnableLifter, 1.0f);
  host.RunEmpty();
  EXPECT_EQ(host.Latency(), static_cast<float>(ReblockingLatencyFor(48000)));  // reported even for no frames
  const std::vector<float> removed = host.Process(first);
  host.Set(kParamMode, 1.0f);  // Isolate from here on
  host.Set(kParamGain, 6.0f);
  const std::vector<float> isolated = host.Process(second);
  EXPECT_EQ(host.RunAllocations(), 0u) << "run() allocated";
  // A centred tone: removed before the change, kept (and louder) after it,
  // once the latency has passed.
  auto rms = [](const std::vector<float>& x, std::size_t from) {
    double sum = 0.0;
    for (std::size_t i = from; i < x.size(); ++i) sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(x.size() - from));
  };
  const std::size_t settled = 2 * 20000;
  EXPECT_LT(rms(removed, settled), 0.1 * rms(first, settled));
  EXPECT_GT(rms(isolated, settled), rms(second, settled));
}

// The same through lilv's own file processor, as a user would try it.
TEST(Lv2Plugin, Lv2applyGivesTheCommandLinesOutputShiftedByTheLatency) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer build's plug-in loads only into programs built with the sanitizer";
#endif
  if (std::system("command -v lv2apply >/dev/null 2>&1") != 0) GTEST_SKIP() << "lv2apply is not installed (lilv-utils)";
  ScratchDir dir;
  const std::int64_t latency = ReblockingLatencyFor(44100);
  Audio input = CentreTone(44100, 44100);
  const Audio noise = Noise(44100, 44100, 2, 0.2f, 3);
  for (std::size_t i = 0; i < input.samples.size(); ++i) input.samples[i] += noise.samples[i];
  input.samples.resize(input.samples.size() + 2 * static_cast<std::size_t>(latency), 0.0f);
  WriteAudio(dir / "in.wav", input, 0x010006);
  const std::string command = "LV2_PATH='" + std::string(CORVANE_LV2_DIR) + "' lv2apply -i '" + (dir / "in.wav") +
                              "' -o '" + (dir / "lv2.wav") + "' -c mode 1 -c gain_db 6 " + kUri + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const RunResult r = RunCorvane({"process", dir / "in.wav", "-o", dir / "cli.wav", "--mode", "isolate", "--gain-db",
                                  "6", "--drive", "reblocking", "--quiet", "--preset", "default", "--balance", "off"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Audio viaPlugin = ReadAudio(dir / "lv2.wav");
  const Audio viaCli = ReadAudio(dir / "cli.wav");
  ASSERT_EQ(viaPlugin.samples.size(), viaCli.samples.size());
  const std::size_t shift = 2 * static_cast<std::size_t>(latency);
  for (std::size_t i = 0; i + shift < viaCli.samples.size(); ++i) {
    ASSERT_EQ(viaPlugin.samples[i + shift], viaCli.samples[i]) << "sample " << i;
  }
}
