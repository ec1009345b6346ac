#include "corvane.h"

#include <algorithm>

#include "params/parameters.h"
#include "params/pitch_range.h"
#include "host/registration.h"
#include "platform/diagnostics.h"
#include "platform/float_convert.h"
#include "platform/fp_mask.h"

namespace corvane {

namespace {

// What the transform reports when it leaves a buffer alone.
constexpr const char* kTransformOverlapped =
    "a transform call arrived while another ran on the same effect; "
    "its buffer was left unprocessed";
constexpr const char* kFormatNotConvertible =
    "the input format's samples cannot be converted safely; the buffer was left unprocessed";
constexpr const char* kNoBuffer =
    "a transform call was handed no buffer for its frames; nothing was processed";

}  // namespace

TCorvane::TCorvane() {
  platform::ApplyFloatingPointMask();
  SetSupportedChannels(1u << 2);
  SetSupportedSampleKinds((1u << 1) | (1u << 2));
  for (const TParameterInfo& p : kParameters) {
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
  TakeEditor();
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
  processor_.Core().ResetGenerator();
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
    // ConfigureForRate sized the block buffers for blockLength_.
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
  if (busy_.test_and_set(std::memory_order_acquire)) {
    platform::ReportDiagnostic(kTransformOverlapped);
    return 0;
  }
  struct TClearBusy {
    std::atomic_flag& flag;
    ~TClearBusy() { flag.clear(std::memory_order_release); }
  } clearBusy{busy_};

  if (!FormatConvertible()) {
    platform::ReportDiagnostic(kFormatNotConvertible);
    return 0;
  }
  if (buffer == nullptr && frames > 0) {
    platform::ReportDiagnostic(kNoBuffer);
    return 0;
  }
  const std::uint8_t kind = SampleKind();
  const std::int32_t channels = Channels();

  // A new sample rate while running: the history and the block buffers
  // belong to the old rate, so the stream starts afresh as after a stop.
  if (transformMode_ != kModeUndecided && activeBlockLength_ != blockLength_) {
    processor_.Channel().Clear();
    transformMode_ = kModeUndecided;
  }
  // The host's buffer decides the mode, however it is cut below.
  if (transformMode_ == kModeUndecided) DecideMode(std::max(frames, 0));

  // A long buffer goes through in pieces, so that memory does not grow with
  // the host's buffer length. Each piece but the last is a whole number of
  // frame hops: the frames then fall where they fall in the whole buffer,
  // each piece's last frame ends at the piece's end, and the output is the
  // same sample for sample (re-blocking does not care how it is cut).
  const std::int32_t piece = PieceLength();
  const std::size_t frameBytes =
      (kind == kSamplePcm16 ? sizeof(std::int16_t) : sizeof(float)) * (channels == 2 ? 2u : 1u);
  std::int32_t done = 0;
  do {
    const std::int32_t n = std::min(frames - done, piece);
    void* at = buffer == nullptr ? nullptr
                                 : static_cast<unsigned char*>(buffer) +
                                       static_cast<std::size_t>(done) * frameBytes;
    workBuffer_.LoadFromInterleaved(at, kind, channels, n, true);
    if (transformMode_ == kModeDirect) {
      processor_.ProcessBlock(workBuffer_, *this, FrameLength(), static_cast<float>(SampleRate()));
    } else {
      Reblock();
    }
    workBuffer_.StoreToInterleaved(at, kind, channels, n);
    done += std::max(n, 0);
  } while (done < frames);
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
  trebleCutoffHz_.store(static_cast<float>(TrebleCutoffHzFromValue(ParamValue(kParamTrebleCutoff))),
                        std::memory_order_relaxed);
}

void TCorvane::ConfigureForRate() {
  platform::ApplyFloatingPointMask();
  const std::int32_t rate = SampleRate();
  rateFactor_ = rate > 100000 ? 4 : rate > 50000 ? 2 : 1;
  blockLength_ = platform::RoundToInt(rateFactor_ * 4915.2);
  // Everything the transform fills is sized here, for the longest piece a
  // buffer is cut into and for whole blocks, so that the running transform
  // allocates nothing however the host cuts its buffers.
  processor_.Channel().SetStereo(true);
  processor_.Channel().SetFrameSize(FrameLength());
  workBuffer_.EnsureCapacity(PieceLength());
  inputBlock_.EnsureCapacity(blockLength_);
  outputBlock_.EnsureCapacity(blockLength_);
  // The engine copies a whole block buffer at its first frame: room for the
  // largest of them (capacities only grow, so an earlier rate may have left
  // one larger than this rate needs).
  processor_.Prepare(FrameLength(), std::max(workBuffer_.Capacity(), inputBlock_.Capacity()));
}

std::int32_t TCorvane::PieceLength() const {
  const std::int32_t hop = FrameLength() - processor_.Channel().OverlapLength();
  return kPieceHops * std::max(hop, 1);
}

TSpectralSettings TCorvane::ReadSpectralSettings() const {
  TSpectralSettings s;
  s.isolate = IsolateMode();
  s.centreOn = CentreEnabled();
  s.lifterOn = LifterEnabled();
  // Every stored value reaches the engine through its guard (non-finite
  // values read as the default, finite ones within the bounds where the
  // mappings stay finite); values in 0..1 pass unchanged.
  const auto value = [this, &s](std::int32_t index) {
    return EngineValue(index, ParamValue(index), s.isolate);
  };
  // The cut-offs derived at the last set, unless the stored value needs
  // its guard: then from the guarded value.
  const auto cutoff = [this, &s](std::int32_t index, float derived, double (*hz)(double)) {
    const float stored = ParamValue(index);
    const float guarded = EngineValue(index, stored, s.isolate);
    return guarded == stored ? derived : static_cast<float>(hz(guarded));
  };
  s.width = value(kParamCentreWidth);
  s.centreProfile = value(kParamCentreProfile);
  s.phaseProfile = value(kParamPhaseProfile);
  s.phaseWindow = static_cast<float>(PhaseWindowFromValue(value(kParamPhaseWindow)));
  s.bassHz = cutoff(kParamBassCutoff, BassCutoffHz(), &BassCutoffHzFromValue);
  s.trebleHz = cutoff(kParamTrebleCutoff, TrebleCutoffHz(), &TrebleCutoffHzFromValue);
  s.lifter.isolate = s.isolate;
  s.lifter.trackLowHz = TrackLowFrequency(value(kParamTrackLow));
  s.lifter.trackHighHz = TrackHighFrequency(s.lifter.trackLowHz, value(kParamTrackRange));
  // The highest pitch tracked is at most a quarter of the sample rate. A
  // shorter period (near the sample rate, which low rates reach within the
  // knobs' range: 8 kHz and Track Range 4 octaves) piles every node onto
  // quefrency 0, the overall level, whose gain then overflows. From
  // 44.1 kHz on the knobs never reach the limit.
  constexpr float kShortestTrackedPeriod = 4.0f;
  if (SampleRate() > 0) {
    s.lifter.trackHighHz =
        std::min(s.lifter.trackHighHz, static_cast<float>(SampleRate()) / kShortestTrackedPeriod);
  }
  s.lifter.nodeWidth = value(kParamNodeWidth);
  s.lifter.longNodes =
      static_cast<float>(NodeAmplitudeFromValue(value(kParamLongNodes), s.isolate));
  s.lifter.trackNode =
      static_cast<float>(NodeAmplitudeFromValue(value(kParamTrackNode), s.isolate));
  s.lifter.shortNode =
      static_cast<float>(NodeAmplitudeFromValue(value(kParamShortNode), s.isolate));
  return s;
}

float TCorvane::ReadOutputGain() const {
  // Guarded like the spectral settings: -120 to +120 dB at most.
  return static_cast<float>(
      GainFactorFromValue(EngineValue(kParamGain, ParamValue(kParamGain), IsolateMode())));
}

void TCorvane::EditorConnected() {
  TDelphiDirectXPluginBase::EditorConnected();
  platform::ApplyFloatingPointMask();
  editorLink_.Connected(Editor());
}

void TCorvane::ParameterChanged(std::int32_t index, float) {
  platform::ApplyFloatingPointMask();
  // The value is read back from the store when the push runs.
  editorLink_.ParameterChanged(index);
}

void TCorvane::EditorReleased(TEditorWindow* editor) { editorLink_.Released(editor); }

void RegisterCorvaneEffect(EditorClass editorClass) {
  RegisterEffect("Corvane", "a vocal remover / isolator plug-in", "Corvane.htm", "Corvane_Settings",
                 kCorvaneEffectCLSID, kCorvanePropertiesCLSID, &TCorvane::Create, editorClass);
}

}  // namespace corvane
