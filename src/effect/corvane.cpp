#include "corvane.h"

#include <algorithm>

#include "effect/parameters.h"
#include "effect/pitch_range.h"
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

TCorvane::~TCorvane() {
  // An editor still connected outlives the effect: it must not report to it.
  if (TEditorWindow* editor = Editor()) EditorReleased(editor);
}

TDelphiDirectXPluginBase* TCorvane::Create() { return new TCorvane(); }

std::int32_t TCorvane::SetInputFormat(const void* format) {
  platform::ApplyFloatingPointMask();
  const std::int32_t result = TDelphiDirectXPluginBase::SetInputFormat(format);
  // wBitsPerSample, little-endian at byte 14 of the format record.
  const auto* bytes = static_cast<const unsigned char*>(format);
  bitsPerSample_ = bytes[14] | (bytes[15] << 8);
  ConfigureForRate();
  return result;
}

std::int32_t TCorvane::SetParameter(std::int32_t index, float value) {
  platform::ApplyFloatingPointMask();
  const std::int32_t result = TDelphiDirectXPluginBase::SetParameter(index, value);
  UpdateDerivedValues();
  return result;
}

std::int32_t TCorvane::StopTransform() {
  platform::ApplyFloatingPointMask();
  transformMode_ = kModeUndecided;
  processor_.Channel().Clear();
  return 0;
}

bool TCorvane::FormatConvertible() const {
  if (Channels() <= 0) return false;
  const std::uint8_t kind = SampleKind();
  if (kind == kSamplePcm16 || kind == kSampleFloat32) return true;
  // Any other kind is converted as 32-bit float samples.
  return bitsPerSample_ >= 32;
}

void TCorvane::DecideMode(std::int32_t frames) {
  if (frames > blockLength_) {
    transformMode_ = kModeDirect;
  } else {
    inputBlock_.EnsureCapacity(blockLength_);
    inputBlock_.SetLength(0);
    outputBlock_.SetLength(blockLength_);
    outputBlock_.Clear();
    transformMode_ = kModeReblocking;
  }
  activeBlockLength_ = blockLength_;
}

// Appends the work buffer to the input block and replaces it by the same
// stretch of the previous processed block; every full block is processed
// and becomes the next output block.
void TCorvane::Reblock() {
  const std::int32_t length = workBuffer_.Length();
  std::int32_t pos = 0;
  while (pos < length) {
    const std::int32_t filled = inputBlock_.Length();
    if (filled < blockLength_) {
      const std::int32_t n = std::min(length - pos, blockLength_ - filled);
      inputBlock_.LoadFrom(workBuffer_, pos, n, filled, true);
      workBuffer_.LoadFrom(outputBlock_, filled, n, pos, false);
      pos += n;
    }
    if (inputBlock_.Length() >= blockLength_) {
      processor_.ProcessBlock(inputBlock_, *this, FrameLength(), static_cast<float>(SampleRate()));
      outputBlock_.LoadFrom(inputBlock_, 0, blockLength_, 0, false);
      inputBlock_.SetLength(0);
    }
  }
}

std::int32_t TCorvane::TransformInPlace(void* buffer, std::int32_t frames) {
  platform::ApplyFloatingPointMask();
  if (busy_.test_and_set(std::memory_order_acquire)) return 0;
  struct ClearBusy {
    std::atomic_flag& flag;
    ~ClearBusy() { flag.clear(std::memory_order_release); }
  } clearBusy{busy_};

  if (!FormatConvertible() || (buffer == nullptr && frames > 0)) return 0;
  const std::uint8_t kind = SampleKind();
  const std::int32_t channels = Channels();
  workBuffer_.LoadFromInterleaved(buffer, kind, channels, frames, true);

  // A new sample rate while running: the history and the block buffers
  // belong to the old rate, so the stream starts afresh as after a stop.
  if (transformMode_ != kModeUndecided && activeBlockLength_ != blockLength_) {
    processor_.Channel().Clear();
    transformMode_ = kModeUndecided;
  }
  if (transformMode_ == kModeUndecided) DecideMode(workBuffer_.Length());

  if (transformMode_ == kModeDirect) {
    processor_.ProcessBlock(workBuffer_, *this, FrameLength(), static_cast<float>(SampleRate()));
  } else {
    Reblock();
  }
  workBuffer_.StoreToInterleaved(buffer, kind, channels, frames);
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
  processor_.Channel().SetStereo(true);
  processor_.Channel().SetFrameSize(FrameLength());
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

namespace {
editor::TParameterView* ViewOf(TEditorWindow* editor) {
  return dynamic_cast<editor::TParameterView*>(editor);
}
}  // namespace

template <typename Push>
void TCorvane::PushIntoEditor(Push&& push) {
  editor::TParameterView* view = ViewOf(Editor());
  if (view == nullptr) return;
  struct Guard {
    bool& flag;
    explicit Guard(bool& f) : flag(f) { flag = true; }
    ~Guard() { flag = false; }
  } guard{updatingEditor_};
  push(*view);
}

void TCorvane::EditorConnected() {
  TDelphiDirectXPluginBase::EditorConnected();
  platform::ApplyFloatingPointMask();
  if (editor::TParameterView* view = ViewOf(Editor())) view->SetSink(this);
  PushIntoEditor([this](editor::TParameterView& view) {
    for (std::int32_t i = 0; i < kParameterCount; ++i) view.PushParameter(i, ParamValue(i));
  });
}

void TCorvane::ParameterChanged(std::int32_t index, float) {
  platform::ApplyFloatingPointMask();
  // The value is read back from the store; indices beyond the sixteen show
  // nothing.
  if (index < 0 || index >= kParameterCount) return;
  PushIntoEditor([this, index](editor::TParameterView& view) { view.PushParameter(index, ParamValue(index)); });
}

void TCorvane::EditorReleased(TEditorWindow* editor) {
  editor::TParameterView* view = ViewOf(editor);
  if (view != nullptr && view->Sink() == this) view->SetSink(nullptr);
}

void TCorvane::ViewDestroyed(editor::TParameterView& view) {
  TEditorWindow* editor = Editor();
  if (editor != nullptr && ViewOf(editor) == &view) ForgetEditor(editor);
}

void TCorvane::CopyEditorToEffect(const editor::TParameterMirror& mirror) {
  if (updatingEditor_ || Editor() == nullptr) return;
  platform::ApplyFloatingPointMask();
  const auto& m = mirror.values;
  for (std::int32_t i = 0; i < kParameterCount; ++i) {
    switch (i) {
      case kParamMode: SetIsolateMode(SwitchOn(m[i])); break;
      case kParamEnableCentre: SetCentreEnabled(SwitchOn(m[i])); break;
      case kParamEnableLifter: SetLifterEnabled(SwitchOn(m[i])); break;
      default: SetParamValue(i, m[static_cast<std::size_t>(i)]); break;
    }
  }
  UpdateDerivedValues();
}

void RegisterCorvaneEffect(EditorClass editorClass) {
  RegisterEffect("Corvane", "a vocal remover / isolator plug-in", "Corvane.htm", "Corvane_Settings",
                 kCorvaneEffectCLSID, kCorvanePropertiesCLSID, &TCorvane::Create, editorClass);
}

}  // namespace corvane
