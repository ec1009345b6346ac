#include "corvane.h"

#include "effect/parameters.h"
#include "engine/lifter.h"
#include "host/registration.h"
#include "platform/float_convert.h"
#include "platform/fp_mask.h"

namespace corvane {

TCorvane::TCorvane() {
  platform::ApplyFloatingPointMask();
  SetSupportedChannels(1u << 2);
  SetSupportedSampleKinds((1u << 1) | (1u << 2));
  for (const ParameterInfo& p : kParameters) {
    switch (p.index) {
      case kParamMode: SetIsolateMode(SwitchOn(p.defaultValue)); break;
      case kParamEnableCentre: SetCentreEnabled(SwitchOn(p.defaultValue)); break;
      case kParamEnableLifter: SetLifterEnabled(SwitchOn(p.defaultValue)); break;
      default: SetParamValue(p.index, p.defaultValue); break;
    }
  }
  ConfigureForRate();
  UpdateDerivedValues();
}

TCorvane::~TCorvane() = default;

TDelphiDirectXPluginBase* TCorvane::Create() { return new TCorvane(); }

std::int32_t TCorvane::SetInputFormat(const void* format) {
  platform::ApplyFloatingPointMask();
  const std::int32_t result = TDelphiDirectXPluginBase::SetInputFormat(format);
  ConfigureForRate();
  return result;
}

std::int32_t TCorvane::SetParameter(std::int32_t index, float value) {
  platform::ApplyFloatingPointMask();
  const std::int32_t result = TDelphiDirectXPluginBase::SetParameter(index, value);
  UpdateDerivedValues();
  return result;
}

std::int32_t TCorvane::StopTransform() { return 0; }

std::int32_t TCorvane::TransformInPlace(void*, std::int32_t) {
  platform::ApplyFloatingPointMask();
  return 0;
}

bool TCorvane::IsolateMode() const { return SwitchOn(ParamValue(kParamMode)); }
void TCorvane::SetIsolateMode(bool on) { SetParamValue(kParamMode, on ? 1.0f : 0.0f); }
bool TCorvane::CentreEnabled() const { return SwitchOn(ParamValue(kParamEnableCentre)); }
void TCorvane::SetCentreEnabled(bool on) { SetParamValue(kParamEnableCentre, on ? 1.0f : 0.0f); }
bool TCorvane::LifterEnabled() const { return SwitchOn(ParamValue(kParamEnableLifter)); }
void TCorvane::SetLifterEnabled(bool on) { SetParamValue(kParamEnableLifter, on ? 1.0f : 0.0f); }

void TCorvane::UpdateDerivedValues() {
  bassCutoffHz_.store(static_cast<float>(BassCutoffHzFromValue(ParamValue(kParamBassCutoff))),
                      std::memory_order_relaxed);
  trebleCutoffHz_.store(
      static_cast<float>(TrebleCutoffHzFromValue(ParamValue(kParamTrebleCutoff))),
      std::memory_order_relaxed);
}

void TCorvane::ConfigureForRate() {
  platform::ApplyFloatingPointMask();
  const std::int32_t rate = SampleRate();
  rateFactor_ = rate > 100000 ? 4 : rate > 50000 ? 2 : 1;
  blockLength_ = platform::RoundToInt(rateFactor_ * 4915.2);
}

SpectralSettings TCorvane::ReadSpectralSettings() const {
  SpectralSettings s;
  s.isolate = IsolateMode();
  s.centreOn = CentreEnabled();
  s.lifterOn = LifterEnabled();
  s.width = ParamValue(kParamCentreWidth);
  s.centreProfile = ParamValue(kParamCentreProfile);
  s.phaseProfile = ParamValue(kParamPhaseProfile);
  s.phaseWindow = static_cast<float>(PhaseWindowFromValue(ParamValue(kParamPhaseWindow)));
  s.bassHz = BassCutoffHz();
  s.trebleHz = TrebleCutoffHz();
  s.lifter.isolate = s.isolate;
  s.lifter.trackLowHz = TrackLowFrequency(ParamValue(kParamTrackLow));
  s.lifter.trackHighHz = TrackHighFrequency(s.lifter.trackLowHz, ParamValue(kParamTrackRange));
  s.lifter.nodeWidth = ParamValue(kParamNodeWidth);
  s.lifter.longNodes = static_cast<float>(NodeAmplitudeFromValue(ParamValue(kParamLongNodes), s.isolate));
  s.lifter.trackNode = static_cast<float>(NodeAmplitudeFromValue(ParamValue(kParamTrackNode), s.isolate));
  s.lifter.shortNode = static_cast<float>(NodeAmplitudeFromValue(ParamValue(kParamShortNode), s.isolate));
  return s;
}

float TCorvane::ReadOutputGain() const {
  return static_cast<float>(GainFactorFromValue(ParamValue(kParamGain)));
}

void RegisterCorvaneEffect() {
  RegisterEffect("Corvane", "a vocal remover / isolator plug-in", "Corvane.htm", "Corvane_Settings",
                 kCorvaneEffectCLSID, kCorvanePropertiesCLSID, &TCorvane::Create,
                 /*editorClass=*/nullptr);
}

}  // namespace corvane
