// TCorvane: the one effect class of the library. It carries the sixteen
// parameters with their defaults and derived cut-off frequencies, accepts
// stereo 32-bit float and 16-bit PCM at any rate, sizes its frames and
// blocks from the sample rate, and processes the shell's buffers in place.
//
// Threads: SetParameter on the shell's thread; the switch accessors and the
// parameter reads on any thread; SetInputFormat and StopTransform on the
// shell's thread while no transform runs; TransformInPlace on the audio
// thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/spectral_settings.h"
#include "host/plugin_base.h"

namespace corvane {

// The class identifiers of the effect and of its property page.
inline constexpr const char* kCorvaneEffectCLSID = "{0F5C7776-5428-41FA-9723-8BF03B7F8223}";
inline constexpr const char* kCorvanePropertiesCLSID = "{D03EBBC1-4B0A-4A49-8250-71977F7DD461}";

class TCorvane : public TDelphiDirectXPluginBase, public SettingsSource {
 public:
  TCorvane();
  ~TCorvane() override;

  // The registered effect class.
  static TDelphiDirectXPluginBase* Create();

  std::int32_t SetInputFormat(const void* format) override;
  std::int32_t SetParameter(std::int32_t index, float value) override;
  std::int32_t StopTransform() override;
  std::int32_t TransformInPlace(void* buffer, std::int32_t frames) override;

  // Switch accessors: a switch reads on above 0.5; the writers store exactly
  // 1.0 or 0.0 through SetParamValue (dirty, no editor notice).
  bool IsolateMode() const;
  void SetIsolateMode(bool on);
  bool CentreEnabled() const;
  void SetCentreEnabled(bool on);
  bool LifterEnabled() const;
  void SetLifterEnabled(bool on);

  // Recomputes the two cut-off frequencies from parameters 3 and 4.
  void UpdateDerivedValues();
  float BassCutoffHz() const { return bassCutoffHz_.load(std::memory_order_relaxed); }
  float TrebleCutoffHz() const { return trebleCutoffHz_.load(std::memory_order_relaxed); }

  // Sets RateFactor and BlockLength from the sample rate.
  void ConfigureForRate();
  std::int32_t RateFactor() const { return rateFactor_; }
  std::int32_t BlockLength() const { return blockLength_; }
  std::int32_t FrameLength() const { return 4096 * rateFactor_; }

  // SettingsSource: audio thread.
  SpectralSettings ReadSpectralSettings() const override;
  float ReadOutputGain() const override;

 private:
  std::atomic<float> bassCutoffHz_{0.0f};
  std::atomic<float> trebleCutoffHz_{0.0f};
  std::int32_t rateFactor_ = 1;
  std::int32_t blockLength_ = 4915;
};

// Registers TCorvane as the library's effect (library load).
void RegisterCorvaneEffect();

}  // namespace corvane
