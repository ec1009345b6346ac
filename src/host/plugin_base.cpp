/*
 * Keeps the base effect's shared state. It decodes a wave format header into a sample kind,
 * channel count and rate, and accepts or refuses it against the two bit sets. It stores parameters
 * and the dirty flag in relaxed atomics. It swaps the editor reference under the editor lock, so
 * the release and connect hooks stay in order with the other editor calls. The hooks and the
 * transform start and stop are empty defaults.
 */
#include "plugin_base.h"

namespace corvane {

namespace {
std::uint16_t ReadU16(const unsigned char* p) {
  // The bytes are combined by hand, so the result is little-endian on any host and p needs no
  // alignment.
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t ReadU32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
}  // namespace

TWaveFormatInfo ReadWaveFormat(const void* format) {
  const auto* p = static_cast<const unsigned char*>(format);
  const std::uint16_t tag = ReadU16(p + 0);
  const std::uint16_t bits = ReadU16(p + 14);
  TWaveFormatInfo info;
  info.channels = ReadU16(p + 2);
  info.sampleRate = static_cast<std::int32_t>(ReadU32(p + 4));
  // Only these two tag and bit-depth pairs get a kind; for example tag 1 with 24 bits stays kind
  // 0.
  if (tag == 3 && bits == 32) {
    info.kind = 1;
  } else if (tag == 1 && bits == 16) {
    info.kind = 2;
  }
  return info;
}

TDelphiDirectXPluginBase::TDelphiDirectXPluginBase() {
  for (auto& p : params_) p.store(0.0f, std::memory_order_relaxed);
}

TDelphiDirectXPluginBase::~TDelphiDirectXPluginBase() = default;

std::int32_t TDelphiDirectXPluginBase::ConnectEditor(TEditorWindow* editor) {
  const std::lock_guard<std::mutex> hold(editorLock_);
  TEditorWindow* old = editor_.exchange(editor, std::memory_order_relaxed);
  // Reconnecting the same editor skips the release but runs EditorConnected again; connecting null
  // only releases the old editor.
  if (old != nullptr && old != editor) EditorReleased(old);
  if (editor != nullptr) EditorConnected();
  return 0;
}

TEditorWindow* TDelphiDirectXPluginBase::TakeEditor() {
  const std::lock_guard<std::mutex> hold(editorLock_);
  TEditorWindow* old = editor_.exchange(nullptr, std::memory_order_relaxed);
  if (old != nullptr) EditorReleased(old);
  return old;
}

std::int32_t TDelphiDirectXPluginBase::FocusEditor() {
  const std::lock_guard<std::mutex> hold(editorLock_);
  if (TEditorWindow* editor = Editor()) editor->InvalidateChildren();
  return 0;
}

float TDelphiDirectXPluginBase::GetParameter(std::int32_t index) { return ParamValue(index); }

std::int32_t TDelphiDirectXPluginBase::CheckInputFormat(const void* format) {
  const TWaveFormatInfo info = ReadWaveFormat(format);
  // The kind is a bit index into the sample-kind set, so kind 0 passes only if bit 0 is set. With
  // the default channel set 0b10 a stereo format is refused because bit 2 is clear.
  if (info.kind > 7 || (supportedSampleKinds_ & (1u << info.kind)) == 0) return kFalse32;
  if (info.channels == 1) return (supportedChannels_ & (1u << 1)) ? kTrue32 : kFalse32;
  if (info.channels == 2) return (supportedChannels_ & (1u << 2)) ? kTrue32 : kFalse32;
  return kFalse32;
}

std::int32_t TDelphiDirectXPluginBase::SetInputFormat(const void* format) {
  const TWaveFormatInfo info = ReadWaveFormat(format);
  // Stored as read: kind 0 or an unaccepted channel count is kept too.
  sampleKind_ = info.kind;
  channels_ = info.channels;
  sampleRate_ = info.sampleRate;
  return 0;
}

std::int32_t TDelphiDirectXPluginBase::SetParameter(std::int32_t index, float value) {
  if (!ValidIndex(index)) return kRefused;
  SetParamValue(index, value);
  if (Editor() != nullptr) ParameterChanged(index, value);
  // Set again after the hook, so the flag is true when the call returns even if the hook cleared
  // it.
  paramsDirty_.store(true, std::memory_order_relaxed);
  return 0;
}

std::int32_t TDelphiDirectXPluginBase::GetParamsDirty() {
  return paramsDirty_.load(std::memory_order_relaxed) ? kTrue32 : kFalse32;
}

void TDelphiDirectXPluginBase::SetParamsDirty(std::int32_t value) {
  paramsDirty_.store(value != 0, std::memory_order_relaxed);
}

void TDelphiDirectXPluginBase::EditorConnected() {}

void TDelphiDirectXPluginBase::ForgetEditor(TEditorWindow* editor) {
  const std::lock_guard<std::mutex> hold(editorLock_);
  // A compare-exchange, so an editor connected in its place meanwhile stays connected.
  editor_.compare_exchange_strong(editor, nullptr, std::memory_order_relaxed);
}

void TDelphiDirectXPluginBase::ParameterChanged(std::int32_t, float) {}

void TDelphiDirectXPluginBase::EditorReleased(TEditorWindow*) {}

std::int32_t TDelphiDirectXPluginBase::StartTransform() { return 0; }

std::int32_t TDelphiDirectXPluginBase::StopTransform() { return 0; }

float TDelphiDirectXPluginBase::ParamValue(std::int32_t index) const {
  return ValidIndex(index) ? params_[index].load(std::memory_order_relaxed) : 0.0f;
}

void TDelphiDirectXPluginBase::SetParamValue(std::int32_t index, float value) {
  if (!ValidIndex(index)) return;
  params_[index].store(value, std::memory_order_relaxed);
  paramsDirty_.store(true, std::memory_order_relaxed);
}

}  // namespace corvane
