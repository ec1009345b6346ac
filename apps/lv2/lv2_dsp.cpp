// The plug-in's DSP library: one effect per plug-in instance, driven
// through the library's exports like any shell. The host's planar buffers
// are interleaved into the effect's buffers in pieces of at most one block,
// so the effect always runs in its re-blocking mode: its output does not
// depend on how the host cuts its buffers, and its latency is the
// re-blocking delay, reported on the latency port at every run.
//
// Threads (as the plug-in interface orders them): instantiate, activate,
// deactivate and cleanup on the host's instantiation thread; connect_port
// and run on the audio thread. run() allocates nothing, takes no lock and
// does no I/O from its first call: instantiate primes every buffer the
// effect needs.
#include <lv2/core/lv2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "corvane/CorvaneX20.h"
#include "effect/parameters.h"
#include "effect/stream_timing.h"
#include "lv2_ports.h"
#include "port_values.h"

namespace corvane::lv2 {
namespace {

class Plugin {
 public:
  // Null when the library cannot run at this rate.
  static Plugin* Create(double sampleRate);
  ~Plugin();
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  void Connect(std::uint32_t port, void* data);
  void Activate() { DelphiStartTransform(effect_); }
  void Deactivate() { DelphiStopTransform(effect_); }
  void Run(std::uint32_t frames);

 private:
  Plugin() = default;
  bool Prime();
  void ApplyControls();
  void Process(std::uint32_t offset, std::int32_t frames);

  CorvaneEffect effect_ = nullptr;
  std::int64_t sampleRate_ = 0;
  std::int32_t chunk_ = 0;  // frames per call into the effect, within one block
  float latency_ = 0.0f;
  std::vector<float> interleaved_;
  std::array<const float*, 2> in_{};
  std::array<float*, 2> out_{};
  std::array<const float*, kParameterCount> controls_{};
  float* latencyPort_ = nullptr;
  // The raw values last handed to the effect (NaN: none yet), and each
  // port's range in its own unit.
  std::array<float, kParameterCount> applied_{};
  std::array<PortRange, kParameterCount> ranges_{};
};

Plugin* Plugin::Create(double sampleRate) {
  // The format record carries a whole number of hertz.
  if (!(sampleRate >= 1.0 && sampleRate <= 4294967295.0) || sampleRate != std::floor(sampleRate)) return nullptr;
  std::unique_ptr<Plugin> plugin(new (std::nothrow) Plugin());
  if (!plugin) return nullptr;
  plugin->sampleRate_ = static_cast<std::int64_t>(sampleRate);
  plugin->effect_ = DelphiCreateEffect();
  if (plugin->effect_ == nullptr) return nullptr;
  CorvaneWaveFormat format{};
  format.wFormatTag = CORVANE_WAVE_FORMAT_IEEE_FLOAT;
  format.nChannels = 2;
  format.nSamplesPerSec = static_cast<std::uint32_t>(plugin->sampleRate_);
  format.wBitsPerSample = 32;
  format.nBlockAlign = 8;
  format.nAvgBytesPerSec = format.nSamplesPerSec * 8;
  if (DelphiCheckInputFormat(plugin->effect_, &format) == 0 || DelphiSetInputFormat(plugin->effect_, &format) != 0) {
    return nullptr;
  }
  plugin->chunk_ = 4096 * RateFactorFor(plugin->sampleRate_);
  plugin->latency_ = static_cast<float>(ReblockingLatencyFor(plugin->sampleRate_));
  for (const ParameterInfo& p : kParameters) plugin->ranges_[static_cast<std::size_t>(p.index)] = PortRangeOf(p);
  plugin->applied_.fill(std::numeric_limits<float>::quiet_NaN());
  try {
    plugin->interleaved_.assign(2 * static_cast<std::size_t>(plugin->chunk_), 0.0f);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  if (!plugin->Prime()) return nullptr;
  return plugin.release();
}

// Runs every path of the effect once, with both stages on, on a voiced
// signal, so that every buffer the audio thread will need exists before
// its first run; then the stream starts afresh.
bool Plugin::Prime() {
  const float lifter = DelphiGetParameter(effect_, kParamEnableLifter);
  const float centre = DelphiGetParameter(effect_, kParamEnableCentre);
  DelphiSetParameter(effect_, kParamEnableLifter, 1.0f);
  DelphiSetParameter(effect_, kParamEnableCentre, 1.0f);
  DelphiStartTransform(effect_);
  const std::int32_t blocks = 3;
  const std::int64_t total = static_cast<std::int64_t>(blocks) * BlockLengthFor(sampleRate_) + chunk_;
  std::uint32_t state = 1;
  for (std::int64_t done = 0; done < total; done += chunk_) {
    for (std::int32_t i = 0; i < chunk_; ++i) {
      const double t = static_cast<double>(done + i) / static_cast<double>(sampleRate_);
      state = state * 1664525u + 1013904223u;
      const float noise = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
      const float voice = static_cast<float>(0.3 * std::sin(2.0 * 3.141592653589793 * 220.0 * t) +
                                             0.2 * std::sin(2.0 * 3.141592653589793 * 440.0 * t));
      interleaved_[2 * static_cast<std::size_t>(i)] = voice + 0.05f * noise;
      interleaved_[2 * static_cast<std::size_t>(i) + 1] = voice - 0.05f * noise;
    }
    if (DelphiTransformInPlace(effect_, interleaved_.data(), chunk_) != 0) return false;
  }
  DelphiStopTransform(effect_);
  DelphiSetParameter(effect_, kParamEnableLifter, lifter);
  DelphiSetParameter(effect_, kParamEnableCentre, centre);
  std::fill(interleaved_.begin(), interleaved_.end(), 0.0f);
  return true;
}

Plugin::~Plugin() {
  if (effect_ != nullptr) DelphiFreeEffect(effect_);
}

void Plugin::Connect(std::uint32_t port, void* data) {
  if (port == kPortInLeft || port == kPortInRight) {
    in_[port - kPortInLeft] = static_cast<const float*>(data);
  } else if (port == kPortOutLeft || port == kPortOutRight) {
    out_[port - kPortOutLeft] = static_cast<float*>(data);
  } else if (port >= kFirstControlPort && port < kFirstControlPort + kParameterCount) {
    controls_[port - kFirstControlPort] = static_cast<const float*>(data);
  } else if (port == kPortLatency) {
    latencyPort_ = static_cast<float*>(data);
  }
}

// Control values changed since the last run reach the effect before the
// audio does, in the raw form the effect keeps (RawForPort).
void Plugin::ApplyControls() {
  for (const ParameterInfo& p : kParameters) {
    const std::size_t i = static_cast<std::size_t>(p.index);
    if (controls_[i] == nullptr) continue;
    const float raw = RawForPort(p, ranges_[i], *controls_[i]);
    if (raw == applied_[i]) continue;
    DelphiSetParameter(effect_, p.index, raw);
    applied_[i] = raw;
  }
}

void Plugin::Process(std::uint32_t offset, std::int32_t frames) {
  float* buffer = interleaved_.data();
  const float* inL = in_[0] + offset;
  const float* inR = in_[1] + offset;
  for (std::int32_t i = 0; i < frames; ++i) {
    buffer[2 * i] = inL[i];
    buffer[2 * i + 1] = inR[i];
  }
  DelphiTransformInPlace(effect_, buffer, frames);
  float* outL = out_[0] + offset;
  float* outR = out_[1] + offset;
  for (std::int32_t i = 0; i < frames; ++i) {
    outL[i] = buffer[2 * i];
    outR[i] = buffer[2 * i + 1];
  }
}

void Plugin::Run(std::uint32_t frames) {
  if (latencyPort_ != nullptr) *latencyPort_ = latency_;
  ApplyControls();
  if (in_[0] == nullptr || in_[1] == nullptr || out_[0] == nullptr || out_[1] == nullptr) return;
  for (std::uint32_t done = 0; done < frames;) {
    const std::int32_t n = static_cast<std::int32_t>(std::min<std::uint32_t>(frames - done, static_cast<std::uint32_t>(chunk_)));
    Process(done, n);
    done += static_cast<std::uint32_t>(n);
  }
}

LV2_Handle Instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const*) {
  return Plugin::Create(rate);
}
void ConnectPort(LV2_Handle h, std::uint32_t port, void* data) { static_cast<Plugin*>(h)->Connect(port, data); }
void Activate(LV2_Handle h) { static_cast<Plugin*>(h)->Activate(); }
void Run(LV2_Handle h, std::uint32_t frames) { static_cast<Plugin*>(h)->Run(frames); }
void Deactivate(LV2_Handle h) { static_cast<Plugin*>(h)->Deactivate(); }
void Cleanup(LV2_Handle h) { delete static_cast<Plugin*>(h); }
const void* ExtensionData(const char*) { return nullptr; }

const LV2_Descriptor kDescriptor = {kPluginUri, Instantiate, ConnectPort, Activate, Run,
                                    Deactivate, Cleanup,     ExtensionData};

}  // namespace
}  // namespace corvane::lv2

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
  return index == 0 ? &corvane::lv2::kDescriptor : nullptr;
}
