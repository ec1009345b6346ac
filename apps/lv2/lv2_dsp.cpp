// The plug-in's DSP library: one effect per plug-in instance, driven
// through the library's exports like any shell. The effect runs in its
// direct mode and is fed in fixed steps gathered from the host's buffers
// (StepDrive, which says how and why), so that its output does not depend
// on how the host cuts its buffers and lags by the engine's delay plus one
// step, 1536 frames per rate factor (34.8 ms at 44.1 kHz), which it reports
// on the latency port at every run.
//
// Threads (as the plug-in interface orders them): instantiate, activate,
// deactivate and cleanup on the host's instantiation thread; connect_port
// and run on the audio thread. run() allocates nothing, takes no lock and
// does no I/O from its first call: instantiate sizes and exercises every
// buffer the effect needs, and instantiate and activate start the stream
// in the direct mode, so that run() only ever hands the effect a step.
//
// What the library reported (a check that failed inside the effect, which
// carried on) goes to the host's log when the host offers the log feature,
// as warnings: drained off the audio thread, at activate, deactivate and
// cleanup. The library's ring is shared by its effects, so an instance
// passes on whatever any instance in the process reported since the last
// drain; without the log feature the messages are dropped at those points.
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/urid/urid.h>
#include <pthread.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <string_view>

#include "corvane/CorvaneX20.h"
#include "corvane/corvane_diagnostics.h"
#include "params/parameters.h"
#include "lv2_ports.h"
#include "port_values.h"
#include "step_drive.h"

namespace corvane::lv2 {
namespace {

class Plugin {
 public:
  // Null when the library cannot run at this rate. `features` may offer
  // the host's log (and the URID map its entry types need).
  static Plugin* Create(double sampleRate, const LV2_Feature* const* features);
  ~Plugin();
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  void Connect(std::uint32_t port, void* data);
  void Activate() {
    ReportToHost();
    drive_.Restart();
  }
  void Deactivate() {
    DelphiStopTransform(effect_);
    ReportToHost();
  }
  // Drains the library's diagnostics into the host's log. Never on the
  // audio thread.
  void ReportToHost();
  void Run(std::uint32_t frames);

 private:
  Plugin() = default;
  void ApplyControls();

  CorvaneEffect effect_ = nullptr;
  StepDrive drive_;
  std::array<const float*, 2> in_{};
  std::array<float*, 2> out_{};
  std::array<const float*, kParameterCount> controls_{};
  float* latencyPort_ = nullptr;
  // The raw values last handed to the effect (NaN: none yet), and each
  // port's range in its own unit.
  std::array<float, kParameterCount> applied_{};
  std::array<TPortRange, kParameterCount> ranges_{};
  LV2_Log_Log* log_ = nullptr;
  LV2_URID warning_ = 0;
};

Plugin* Plugin::Create(double sampleRate, const LV2_Feature* const* features) {
  // The format record carries a whole number of hertz.
  if (!(sampleRate >= 1.0 && sampleRate <= 4294967295.0) || sampleRate != std::floor(sampleRate))
    return nullptr;
  std::unique_ptr<Plugin> plugin(new (std::nothrow) Plugin());
  if (!plugin) return nullptr;
  LV2_URID_Map* map = nullptr;
  for (const LV2_Feature* const* f = features; f != nullptr && *f != nullptr; ++f) {
    const std::string_view uri((*f)->URI);
    if (uri == LV2_LOG__log) plugin->log_ = static_cast<LV2_Log_Log*>((*f)->data);
    if (uri == LV2_URID__map) map = static_cast<LV2_URID_Map*>((*f)->data);
  }
  if (plugin->log_ != nullptr && map != nullptr)
    plugin->warning_ = map->map(map->handle, LV2_LOG__Warning);
  const auto rate = static_cast<std::int64_t>(sampleRate);
  plugin->effect_ = DelphiCreateEffect();
  if (plugin->effect_ == nullptr) return nullptr;
  CorvaneWaveFormat format{};
  format.wFormatTag = CORVANE_WAVE_FORMAT_IEEE_FLOAT;
  format.nChannels = 2;
  format.nSamplesPerSec = static_cast<std::uint32_t>(rate);
  format.wBitsPerSample = 32;
  format.nBlockAlign = 8;
  format.nAvgBytesPerSec = format.nSamplesPerSec * 8;
  if (DelphiCheckInputFormat(plugin->effect_, &format) == 0 ||
      DelphiSetInputFormat(plugin->effect_, &format) != 0) {
    return nullptr;
  }
  for (const TParameterInfo& p : kParameters)
    plugin->ranges_[static_cast<std::size_t>(p.index)] = PortRangeOf(p);
  plugin->applied_.fill(std::numeric_limits<float>::quiet_NaN());
  if (!plugin->drive_.Prepare(plugin->effect_, rate) || !plugin->drive_.WarmUp()) return nullptr;
  // Ready to run, also for a host that runs without activating first.
  plugin->drive_.Restart();
  return plugin.release();
}

Plugin::~Plugin() {
  if (effect_ != nullptr) DelphiFreeEffect(effect_);
  ReportToHost();
}

void Plugin::ReportToHost() {
  const auto sink = [](const char* message, void* context) {
    const auto* self = static_cast<const Plugin*>(context);
    if (self->log_ == nullptr) return;
    self->log_->printf(self->log_->handle, self->warning_, "Corvane: %s\n", message);
  };
  const std::int32_t lost = CorvaneDrainDiagnostics(sink, this);
  if (lost > 0 && log_ != nullptr) {
    log_->printf(log_->handle, warning_, "Corvane: %d more reports came too fast to be kept\n",
                 lost);
  }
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
  for (const TParameterInfo& p : kParameters) {
    const std::size_t i = static_cast<std::size_t>(p.index);
    if (controls_[i] == nullptr) continue;
    const float raw = RawForPort(p, ranges_[i], *controls_[i]);
    if (raw == applied_[i]) continue;
    DelphiSetParameter(effect_, p.index, raw);
    applied_[i] = raw;
  }
}

void Plugin::Run(std::uint32_t frames) {
  if (latencyPort_ != nullptr) *latencyPort_ = static_cast<float>(drive_.Latency());
  ApplyControls();
  if (in_[0] == nullptr || in_[1] == nullptr || out_[0] == nullptr || out_[1] == nullptr) return;
  drive_.Process(in_[0], in_[1], out_[0], out_[1], frames);
}

LV2_Handle Instantiate(const LV2_Descriptor*, double rate, const char*,
                       const LV2_Feature* const* features) {
  return Plugin::Create(rate, features);
}
void ConnectPort(LV2_Handle h, std::uint32_t port, void* data) {
  static_cast<Plugin*>(h)->Connect(port, data);
}
void Activate(LV2_Handle h) { static_cast<Plugin*>(h)->Activate(); }
// A host may cancel its audio thread at any instruction when it shuts down
// (a JACK client being closed does). Cancellation is held off while the
// effect runs, so that it never unwinds through the effect's own handling of
// failures, and acted upon as soon as run() lets it again: setting the state
// is a few instructions, no system call.
void Run(LV2_Handle h, std::uint32_t frames) {
  int previous = PTHREAD_CANCEL_ENABLE;
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous);
  static_cast<Plugin*>(h)->Run(frames);
  pthread_setcancelstate(previous, &previous);
}
void Deactivate(LV2_Handle h) { static_cast<Plugin*>(h)->Deactivate(); }
void Cleanup(LV2_Handle h) { delete static_cast<Plugin*>(h); }
const void* ExtensionData(const char*) { return nullptr; }

const LV2_Descriptor kDescriptor = {kPluginUri, Instantiate, ConnectPort, Activate,
                                    Run,        Deactivate,  Cleanup,     ExtensionData};

}  // namespace
}  // namespace corvane::lv2

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
  return index == 0 ? &corvane::lv2::kDescriptor : nullptr;
}
