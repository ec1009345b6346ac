// corvane-reported-latency RATE [BLOCK]: prints the latency, in frames, that
// the plug-in reports on its latency port at that sample rate after one
// run() of BLOCK frames (default 1024), as a host reads it before it
// compensates. The host tests compare what each host does with this
// figure, never with a number of their own. Exit 1, saying why, when the
// plug-in cannot be found or instantiated (LV2_PATH names the folders to
// search).
#include <lilv/lilv.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: corvane-reported-latency RATE [BLOCK]\n");
    return 2;
  }
  const double rate = std::strtod(argv[1], nullptr);
  const long block = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 1024;
  if (!(rate > 0) || block <= 0) {
    std::fprintf(stderr, "corvane-reported-latency: the rate and the block must be positive\n");
    return 2;
  }
  LilvWorld* world = lilv_world_new();
  lilv_world_load_all(world);
  LilvNode* uri = lilv_new_uri(world, "urn:corvane:plugins:vocal-remover");
  const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
  lilv_node_free(uri);
  if (plugin == nullptr || !lilv_plugin_has_latency(plugin)) {
    std::fprintf(stderr, "corvane-reported-latency: no plug-in with a latency port in LV2_PATH\n");
    lilv_world_free(world);
    return 1;
  }
  LilvInstance* instance = lilv_plugin_instantiate(plugin, rate, nullptr);
  if (instance == nullptr) {
    std::fprintf(stderr, "corvane-reported-latency: the plug-in refused the rate %g\n", rate);
    lilv_world_free(world);
    return 1;
  }
  const std::uint32_t ports = lilv_plugin_get_num_ports(plugin);
  std::vector<float> defaults(ports, 0.0f);
  lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
  std::vector<float> controls(ports, 0.0f);
  std::vector<std::vector<float>> audio(ports);
  LilvNode* audioClass = lilv_new_uri(world, LILV_URI_AUDIO_PORT);
  for (std::uint32_t i = 0; i < ports; ++i) {
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
    if (lilv_port_is_a(plugin, port, audioClass)) {
      audio[i].assign(static_cast<std::size_t>(block), 0.0f);
      lilv_instance_connect_port(instance, i, audio[i].data());
    } else {
      controls[i] = defaults[i];
      lilv_instance_connect_port(instance, i, &controls[i]);
    }
  }
  lilv_node_free(audioClass);
  const std::uint32_t latencyPort = lilv_plugin_get_latency_port_index(plugin);
  lilv_instance_activate(instance);
  lilv_instance_run(instance, static_cast<std::uint32_t>(block));
  std::printf("%.0f\n", static_cast<double>(controls[latencyPort]));
  lilv_instance_deactivate(instance);
  lilv_instance_free(instance);
  lilv_world_free(world);
  return 0;
}
