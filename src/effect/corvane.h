// TCorvane: the one effect class of the library. It carries the sixteen
// parameters with their defaults and derived cut-off frequencies, accepts
// stereo 32-bit float and 16-bit PCM at any rate, sizes its frames and
// blocks from the sample rate, and processes the shell's buffers in place.
//
// The transform either hands each buffer whole to the block processor
// (direct mode, chosen when the first buffer after a stop is longer than
// BlockLength) or re-blocks the stream into blocks of exactly BlockLength
// frames with one block of latency (re-blocking mode). The output is the
// processed input delayed by 1280 x RateFactor frames, plus BlockLength in
// the re-blocking mode, however the shell cuts its buffers.
//
// Its editor is kept in step by a member of its own (TEditorLink, which says
// how and on which threads); the effect's editor hooks only hand over to it.
//
// Threads: SetParameter on any of the shell's threads; the switch accessors
// and the parameter reads on any thread; SetInputFormat and StopTransform on
// the shell's thread while no transform runs (a stop also starts the
// lifter's silence floor afresh, as in a new effect); TransformInPlace on
// the audio thread (a second call arriving while one runs, nested or from
// another thread, is turned away); ReadSpectralSettings and ReadOutputGain
// on the audio thread, inside the transform.
#pragma once

#include <atomic>
#include <cstdint>

#include "effect/editor_link.h"
#include "engine/block_processor.h"
#include "engine/smart_buffer.h"
#include "engine/spectral_settings.h"
#include "host/plugin_base.h"

namespace corvane {

// The class identifiers of the effect and of its property page.
inline constexpr const char* kCorvaneEffectCLSID = "{0F5C7776-5428-41FA-9723-8BF03B7F8223}";
inline constexpr const char* kCorvanePropertiesCLSID = "{D03EBBC1-4B0A-4A49-8250-71977F7DD461}";

class TCorvane : public TDelphiDirectXPluginBase, public TSettingsSource {
 public:
  TCorvane();
  ~TCorvane() override;

  // The registered effect class.
  static TDelphiDirectXPluginBase* Create();

  // Shell thread, no transform running. Also records the sample width, so
  // that a format whose samples are narrower than the conversion reads is
  // never converted.
  std::int32_t SetInputFormat(const void* format) override;
  std::int32_t SetParameter(std::int32_t index, float value) override;
  // Shell thread, no transform running: the next buffer chooses the mode
  // again and the stream starts from silence.
  std::int32_t StopTransform() override;
  // Audio thread. Processes `frames` interleaved frames of the input format
  // in place; always returns 0. A call that arrives while another runs
  // returns at once and leaves its buffer untouched, as does a format that
  // cannot be converted safely (no channels, or samples narrower than 32
  // bits that are not 16-bit PCM) or a null buffer; each of these leaves a
  // message in words in the diagnostic ring. It allocates nothing (the
  // format sized every buffer), takes no lock, does no I/O and throws
  // nothing. A buffer longer than kPieceHops frame hops (81920 frames up to
  // 50 kHz) is processed in pieces of that length, with the same output as
  // in one piece, so the effect's memory does not grow with the host's
  // buffer length.
  std::int32_t TransformInPlace(void* buffer, std::int32_t frames) override;
  static constexpr std::int32_t kPieceHops = 32;
  // The longest piece at the current frame length: kPieceHops frame hops.
  std::int32_t PieceLength() const;

  // The transform's state, for the shell's own bookkeeping and for tests.
  enum Mode : std::uint8_t { kModeUndecided = 0, kModeDirect = 1, kModeReblocking = 2 };
  Mode TransformMode() const { return transformMode_; }
  const tSmartBuffer& WorkBuffer() const { return workBuffer_; }
  const tSmartBuffer& InputBlock() const { return inputBlock_; }
  const tSmartBuffer& OutputBlock() const { return outputBlock_; }
  const TBlockProcessor& Processor() const { return processor_; }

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

  // Sets RateFactor and BlockLength from the sample rate and sizes the
  // engine's frames (stereo, 4096 x RateFactor), the work buffer for the
  // longest piece and the block buffers, so that the transform allocates
  // nothing from its first buffer on. Shell thread, no transform running.
  void ConfigureForRate();
  std::int32_t RateFactor() const { return rateFactor_; }
  std::int32_t BlockLength() const { return blockLength_; }
  std::int32_t FrameLength() const { return 4096 * rateFactor_; }

  // The editor hooks hand over to the editor link: at connection the editor
  // reports to the link and shows all sixteen values; a host set shows the
  // one value stored (the latest one when the push runs); a released editor
  // reports to nobody any more, so that an editor that outlives its effect
  // never reaches it. EditorReleased returns only once the editor's window
  // thread has run everything queued for this effect and cleared the sink.
  void EditorConnected() override;
  void ParameterChanged(std::int32_t index, float value) override;
  void EditorReleased(TEditorWindow* editor) override;
  TEditorLink& EditorLink() { return editorLink_; }

  // TSettingsSource: audio thread. Every stored value reaches the engine
  // through EngineValue (parameters.h), so that no value a host can store
  // makes the audio non-finite; the highest pitch the lifter tracks is at
  // most a quarter of the sample rate.
  TSpectralSettings ReadSpectralSettings() const override;
  float ReadOutputGain() const override;

 private:
  // Chooses the mode for a stream that starts with this buffer and sizes
  // the block buffers.
  void DecideMode(std::int32_t frames);
  void Reblock();
  bool FormatConvertible() const;

  std::atomic<float> bassCutoffHz_{0.0f};
  std::atomic<float> trebleCutoffHz_{0.0f};
  std::int32_t rateFactor_ = 1;
  std::int32_t blockLength_ = 4915;
  std::int32_t bitsPerSample_ = 0;

  TBlockProcessor processor_;
  tSmartBuffer workBuffer_{true, 8192};
  tSmartBuffer inputBlock_{true, 4915};
  tSmartBuffer outputBlock_{true, 4915};
  Mode transformMode_ = kModeUndecided;
  // The BlockLength the current mode was chosen with.
  std::int32_t activeBlockLength_ = 0;
  std::atomic_flag busy_;
  TEditorLink editorLink_{*this, EditorLock()};
};

// Registers TCorvane as the library's effect (library load), with the
// editor class the library shows (none: the editor calls are refused).
void RegisterCorvaneEffect(EditorClass editorClass = nullptr);

}  // namespace corvane
