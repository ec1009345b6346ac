// A plug-in host of our own, through lilv, for the plug-in's tests: one
// world on the build's bundle, and instances whose ports are connected to
// buffers of the test's own, run over a stream cut into host blocks of the
// test's choice. Test thread only.
#pragma once

#include <lilv/lilv.h>

#include <cstdint>
#include <string>
#include <vector>

#include "params/parameters.h"

namespace corvane::lv2test {

inline constexpr const char* kUri = "urn:corvane:plugins:vocal-remover";
inline constexpr std::uint32_t kFirstControl = 4;
inline constexpr std::uint32_t kControls = static_cast<std::uint32_t>(kParameterCount);
inline constexpr std::uint32_t kLatencyPort = kFirstControl + kControls;

// One lilv world on the build's bundle folder, for the whole test program.
class World {
 public:
  static World& Get();
  LilvWorld* world() const { return world_; }
  const LilvPlugin* plugin() const { return plugin_; }
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

 private:
  World();
  LilvWorld* world_ = nullptr;
  const LilvPlugin* plugin_ = nullptr;
};

std::string NodeText(const LilvNode* node);

// An instance, activated, with every control at its default as the
// description gives it.
class Host {
 public:
  explicit Host(double rate);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  bool Ok() const { return instance_ != nullptr; }
  // A control's value in its port's unit, read at the next run.
  void Set(std::int32_t index, float portValue) { controls_[index] = portValue; }
  float Latency() const { return latency_; }
  void Deactivate() { lilv_instance_deactivate(instance_); }
  void Activate() { lilv_instance_activate(instance_); }

  // Runs interleaved stereo audio through, cut into host blocks of the
  // sizes given, used in turn; returns the output, interleaved.
  std::vector<float> Process(const std::vector<float>& interleaved,
                             const std::vector<std::uint32_t>& blocks);
  // As Process, with the output written over the input buffers, as a host
  // that processes in place does.
  std::vector<float> ProcessInPlace(const std::vector<float>& interleaved, std::uint32_t block);
  void RunEmpty();
  // The instance itself and its audio ports on the test's own buffers, for
  // a test that calls run() on a thread of its own.
  LilvInstance* Instance() const { return instance_; }
  void ConnectAudio(float* inLeft, float* inRight, float* outLeft, float* outRight);
  // Allocations made inside run() so far.
  std::uint64_t RunAllocations() const { return runAllocations_; }

 private:
  void Run(std::uint32_t frames);
  // Feeds the stream through the connected ports in blocks of the sizes
  // given and gathers what the output ports hold after each run().
  std::vector<float> Stream(const std::vector<float>& interleaved,
                            const std::vector<std::uint32_t>& blocks, const float* outLeft,
                            const float* outRight);

  LilvInstance* instance_ = nullptr;
  std::vector<float> inLeft_, inRight_, outLeft_, outRight_;
  float controls_[kControls] = {};
  float latency_ = -1.0f;
  std::uint64_t runAllocations_ = 0;
};

}  // namespace corvane::lv2test
