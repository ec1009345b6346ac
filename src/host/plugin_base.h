// TDelphiDirectXPluginBase: the base object every effect of this plug-in
// interface derives from. It owns the parameter store and the dirty flag,
// remembers the negotiated input format, decides whether a format is
// acceptable from two small sets, and keeps the (non-owning) reference to the
// connected editor. Its virtual operations are the targets of the per-effect
// exports.
//
// Threads: parameter values, the dirty flag and the editor reference are
// relaxed atomics, written by the shell's or the window thread and read by
// the audio thread; each load and store is one whole value, nothing groups
// them. The format fields are written while no transform runs. The editor
// operations (ConnectEditor, FocusEditor, TakeEditor, ForgetEditor) may come
// from any of the shell's threads, also at the same time as SetParameter:
// they hold the effect's editor lock (never taken by the audio thread) while
// they use the editor reference, so that an editor is never used after
// TakeEditor or ForgetEditor has let it go. SetParameter calls its hook
// without the lock, so that a host setting parameters without pause never
// keeps the editor calls waiting; an override that uses the editor takes
// the lock itself (EditorLock) when it must. The hooks hand whatever
// touches the editor to its window thread (TEditorWindow::Post, Send) and
// never wait for a thread that may want the editor lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/ui/widgets/editor_window.h"

namespace corvane {

using platform::EditorClass;
using platform::TEditorWindow;

// The fields of the input format that are read, and the sample kind derived
// from the tag and the bit depth (0 unsupported, 1 float32, 2 PCM16).
struct TWaveFormatInfo {
  std::uint8_t kind = 0;
  std::int32_t channels = 0;
  std::int32_t sampleRate = 0;
};

// Reads a WAVEFORMATEX at its byte offsets (tag 0, channels 2, rate 4, bits
// 14), little-endian, with no assumption about alignment. Any thread.
TWaveFormatInfo ReadWaveFormat(const void* format);

// The 32-bit boolean of the exports.
inline constexpr std::int32_t kTrue32 = -1;
inline constexpr std::int32_t kFalse32 = 0;
// Result of a refused call (bad index, missing registration, null handle).
inline constexpr std::int32_t kRefused = 1;

class TDelphiDirectXPluginBase {
 public:
  static constexpr std::int32_t kSlots = 32;

  // Construction ("Create"): all parameters 0, not dirty, channels {1},
  // sample kinds {1, 2}, no editor.
  TDelphiDirectXPluginBase();
  // Does not touch a connected editor.
  virtual ~TDelphiDirectXPluginBase();
  TDelphiDirectXPluginBase(const TDelphiDirectXPluginBase&) = delete;
  TDelphiDirectXPluginBase& operator=(const TDelphiDirectXPluginBase&) = delete;

  // Virtual operations in slot order (slot 8, the constructor, is the
  // registered factory in this language).
  // 0. Any shell thread. Stores the editor; a real one is told it is
  //    connected (EditorConnected). An editor that was connected before and
  //    is replaced is let go first (EditorReleased).
  virtual std::int32_t ConnectEditor(TEditorWindow* editor);
  // 1. Any shell thread. Repaints the editor's child controls (on the
  //    editor's window thread).
  virtual std::int32_t FocusEditor();
  // 2. Any thread. The stored value, or 0.0 for an index outside 0..31.
  virtual float GetParameter(std::int32_t index);
  // 3. Shell thread. -1 when the format's kind and channel count are accepted.
  virtual std::int32_t CheckInputFormat(const void* format);
  // 4. Shell thread, no transform running. Remembers the format unchecked.
  virtual std::int32_t SetInputFormat(const void* format);
  // 5. Any shell thread. Stores the value, tells a connected editor, sets
  //    dirty.
  //    An index outside 0..31 is refused with kRefused, touching nothing.
  virtual std::int32_t SetParameter(std::int32_t index, float value);
  // 6. Any thread.
  virtual std::int32_t GetParamsDirty();
  // 7. Any thread. Non-zero means dirty.
  virtual void SetParamsDirty(std::int32_t value);
  // The hooks run on the thread of the call that caused them, under the
  // editor lock but for ParameterChanged.
  // 9. Hook after a real editor was connected.
  virtual void EditorConnected();
  // 10. Hook after SetParameter stored a value while an editor is connected
  //     (it may be let go meanwhile: Editor() under EditorLock() tells).
  virtual void ParameterChanged(std::int32_t index, float value);
  // Hook after the effect stopped referring to an editor (another one was
  // connected, none was, or the editor is being destroyed), before anything
  // else happens to that editor.
  virtual void EditorReleased(TEditorWindow* editor);
  // 11, 12. Shell thread.
  virtual std::int32_t StartTransform();
  virtual std::int32_t StopTransform();
  // 13. Audio thread. Every effect processes the buffer in place.
  virtual std::int32_t TransformInPlace(void* buffer, std::int32_t frames) = 0;

  // Non-virtual operations. Indices outside 0..31 read 0.0 and write nothing.
  float ParamValue(std::int32_t index) const;
  void SetParamValue(std::int32_t index, float value);
  void SetSupportedChannels(std::uint8_t set) { supportedChannels_ = set; }
  std::uint8_t SupportedChannels() const { return supportedChannels_; }
  void SetSupportedSampleKinds(std::uint8_t set) { supportedSampleKinds_ = set; }
  std::uint8_t SupportedSampleKinds() const { return supportedSampleKinds_; }

  std::uint8_t SampleKind() const { return sampleKind_; }
  std::int32_t Channels() const { return channels_; }
  std::int32_t SampleRate() const { return sampleRate_; }
  TEditorWindow* Editor() const { return editor_.load(std::memory_order_relaxed); }
  // Clears the editor reference, lets the effect release the editor, and
  // returns what it held (editor teardown, the effect's destruction). Any
  // shell thread.
  TEditorWindow* TakeEditor();
  // Clears the editor reference if it still holds this editor, with no
  // hook: the editor is being destroyed and must not be touched. Any
  // thread but one that holds the editor lock.
  void ForgetEditor(TEditorWindow* editor);

  static bool ValidIndex(std::int32_t index) { return index >= 0 && index < kSlots; }

 protected:
  // Held by the editor operations while they use the editor reference.
  std::mutex& EditorLock() { return editorLock_; }

 private:
  std::atomic<float> params_[kSlots];
  std::atomic<bool> paramsDirty_{false};
  std::uint8_t supportedSampleKinds_ = 0b110;  // {1, 2}
  std::uint8_t supportedChannels_ = 0b10;      // {1}
  std::uint8_t sampleKind_ = 0;
  std::int32_t channels_ = 0;
  std::int32_t sampleRate_ = 0;
  std::atomic<TEditorWindow*> editor_{nullptr};
  std::mutex editorLock_;
};

}  // namespace corvane
