/*
 * A Host instantiates the plug-in in the shared lilv world, connects its controls at their
 * defaults and its latency port to its own fields, then activates it. Audio ports are connected
 * only through ConnectAudio, which Process and ProcessInPlace call after sizing their buffers.
 * Stream then cuts the input into blocks, and every run() goes through Run, which counts the
 * allocations made inside it.
 */
#include "lv2/lv2_harness.h"

#include <algorithm>
#include <cstdlib>

#include "params/parameters.h"
#include "support/allocation_counter.h"

namespace corvane::lv2test {

World::World() {
  // LV2_PATH must name the bundle before lilv_world_load_all reads it. The 1 overrides any value
  // already set.
  setenv("LV2_PATH", CORVANE_LV2_DIR, 1);
  world_ = lilv_world_new();
  lilv_world_load_all(world_);
  LilvNode* uri = lilv_new_uri(world_, kUri);
  // plugin_ stays null when the bundle is not found, and callers check it.
  plugin_ = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), uri);
  lilv_node_free(uri);
}

World::~World() { lilv_world_free(world_); }

World& World::Get() {
  static World world;
  return world;
}

std::string NodeText(const LilvNode* node) { return node ? lilv_node_as_string(node) : ""; }

Host::Host(double rate) {
  if (World::Get().plugin() == nullptr) return;
  instance_ = lilv_plugin_instantiate(World::Get().plugin(), rate, nullptr);
  // On failure, instance_ stays null and nothing else is set up; Ok() and the destructor both
  // check it.
  if (instance_ == nullptr) return;
  for (const TParameterInfo& p : kParameters)
    controls_[p.index] = static_cast<float>(PortRangeOf(p).defaultValue);
  // Control i is port 4 + i, after the four audio ports, and the latency port follows the
  // controls.
  for (std::uint32_t i = 0; i < kControls; ++i)
    lilv_instance_connect_port(instance_, kFirstControl + i, &controls_[i]);
  lilv_instance_connect_port(instance_, kLatencyPort, &latency_);
  lilv_instance_activate(instance_);
}

Host::~Host() {
  if (instance_ == nullptr) return;
  lilv_instance_deactivate(instance_);
  lilv_instance_free(instance_);
}

void Host::ConnectAudio(float* inLeft, float* inRight, float* outLeft, float* outRight) {
  lilv_instance_connect_port(instance_, 0, inLeft);
  lilv_instance_connect_port(instance_, 1, inRight);
  lilv_instance_connect_port(instance_, 2, outLeft);
  lilv_instance_connect_port(instance_, 3, outRight);
}

void Host::Run(std::uint32_t frames) {
  // Counting only around run() keeps the harness's own allocations out of the plug-in's count.
  const std::uint64_t before = alloc_probe::AllocationCount();
  lilv_instance_run(instance_, frames);
  runAllocations_ += alloc_probe::AllocationCount() - before;
}

void Host::RunEmpty() { Run(0); }

std::vector<float> Host::Process(const std::vector<float>& interleaved,
                                 const std::vector<std::uint32_t>& blocks) {
  // Sizing every buffer to the largest block lets each block fit. They are reconnected after the
  // assign, which may move their data.
  const std::uint32_t largest = *std::max_element(blocks.begin(), blocks.end());
  for (std::vector<float>* buffer : {&inLeft_, &inRight_, &outLeft_, &outRight_})
    buffer->assign(largest, 0.0f);
  ConnectAudio(inLeft_.data(), inRight_.data(), outLeft_.data(), outRight_.data());
  return Stream(interleaved, blocks, outLeft_.data(), outRight_.data());
}

std::vector<float> Host::ProcessInPlace(const std::vector<float>& interleaved,
                                        std::uint32_t block) {
  inLeft_.assign(block, 0.0f);
  inRight_.assign(block, 0.0f);
  // The outputs share the input buffers, so Stream reads the results back from inLeft_ and
  // inRight_.
  ConnectAudio(inLeft_.data(), inRight_.data(), inLeft_.data(), inRight_.data());
  return Stream(interleaved, {block}, inLeft_.data(), inRight_.data());
}

std::vector<float> Host::Stream(const std::vector<float>& interleaved,
                                const std::vector<std::uint32_t>& blocks, const float* outLeft,
                                const float* outRight) {
  std::vector<float> result(interleaved.size());
  const std::size_t frames = interleaved.size() / 2;
  std::size_t next = 0;
  for (std::size_t at = 0; at < frames;) {
    // Block sizes cycle, and the last block is cut to what remains: 10 frames in blocks {4, 3} run
    // as 4, 3, then 3.
    const std::uint32_t block = blocks[next++ % blocks.size()];
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(block, frames - at));
    for (std::uint32_t i = 0; i < n; ++i) {
      inLeft_[i] = interleaved[2 * (at + i)];
      inRight_[i] = interleaved[2 * (at + i) + 1];
    }
    Run(n);
    for (std::uint32_t i = 0; i < n; ++i) {
      result[2 * (at + i)] = outLeft[i];
      result[2 * (at + i) + 1] = outRight[i];
    }
    at += n;
  }
  return result;
}

}  // namespace corvane::lv2test
