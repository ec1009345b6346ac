#include "editor_link.h"

#include <array>

#include "effect/corvane.h"
#include "params/parameters.h"
#include "platform/fp_mask.h"

namespace corvane {

namespace {

editor::TParameterView* ViewOf(platform::TEditorWindow* editor) {
  return dynamic_cast<editor::TParameterView*>(editor);
}

}  // namespace

template <typename Push>
void TEditorLink::PushIntoView(editor::TParameterView& view, Push&& push) {
  struct TGuard {
    bool& flag;
    explicit TGuard(bool& f) : flag(f) { flag = true; }
    ~TGuard() { flag = false; }
  } guard{updating_};
  push(view);
}

void TEditorLink::Connected(platform::TEditorWindow* editor) {
  editor::TParameterView* view = ViewOf(editor);
  if (view == nullptr) return;
  // Every value is pushed: whatever single pushes were pending are covered.
  pendingPushes_.store(0, std::memory_order_relaxed);
  editor->Post([this, view] {
    platform::ApplyFloatingPointMask();
    view->SetSink(this);
    std::array<float, kParameterCount> stored{};
    for (std::int32_t i = 0; i < kParameterCount; ++i) {
      stored[static_cast<std::size_t>(i)] = effect_.ParamValue(i);
    }
    PushIntoView(*view, [&stored](editor::TParameterView& v) { v.PushAll(stored); });
  });
}

void TEditorLink::ParameterChanged(std::int32_t index) {
  if (index < 0 || index >= kParameterCount) return;
  // Sets that arrive while a push is queued join it without taking the
  // editor lock, so the queue stays short and the editor calls are never
  // kept waiting however fast the host sets; the push shows the latest
  // values. Bits left with no editor to push to are covered by the push of
  // every value at the next connection.
  const std::uint32_t bit = 1u << index;
  if (pendingPushes_.fetch_or(bit, std::memory_order_acq_rel) != 0) return;
  const std::lock_guard<std::mutex> hold(editorLock_);
  platform::TEditorWindow* editor = effect_.Editor();
  editor::TParameterView* view = ViewOf(editor);
  if (view == nullptr) return;
  editor->Post([this, view] {
    platform::ApplyFloatingPointMask();
    const std::uint32_t pending = pendingPushes_.exchange(0, std::memory_order_acq_rel);
    PushIntoView(*view, [this, pending](editor::TParameterView& v) {
      for (std::int32_t i = 0; i < kParameterCount; ++i) {
        if ((pending & (1u << i)) != 0) v.PushParameter(i, effect_.ParamValue(i));
      }
    });
  });
}

void TEditorLink::Released(platform::TEditorWindow* editor) {
  editor::TParameterView* view = ViewOf(editor);
  if (view == nullptr) return;
  // Runs after every push queued before it, so when it returns nothing
  // queued for this editor refers to the link any more.
  editor->Send([this, view] {
    if (view->Sink() == this) view->SetSink(nullptr);
  });
  pendingPushes_.store(0, std::memory_order_relaxed);
}

void TEditorLink::ViewDestroyed(editor::TParameterView& view) {
  // Called by the view itself, which is being destroyed: nothing is handed
  // to its thread any more.
  platform::TEditorWindow* editor = effect_.Editor();
  if (editor != nullptr && ViewOf(editor) == &view) effect_.ForgetEditor(editor);
}

void TEditorLink::CopyEditorToEffect(const editor::TParameterMirror& mirror) {
  if (updating_ || effect_.Editor() == nullptr) return;
  platform::ApplyFloatingPointMask();
  const auto& m = mirror.values;
  for (std::int32_t i = 0; i < kParameterCount; ++i) {
    const float value = m[static_cast<std::size_t>(i)];
    switch (i) {
      case kParamMode: effect_.SetIsolateMode(SwitchOn(value)); break;
      case kParamEnableCentre: effect_.SetCentreEnabled(SwitchOn(value)); break;
      case kParamEnableLifter: effect_.SetLifterEnabled(SwitchOn(value)); break;
      default: effect_.SetParamValue(i, value); break;
    }
  }
  effect_.UpdateDerivedValues();
}

}  // namespace corvane
