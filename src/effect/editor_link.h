// TEditorLink: the effect's side of its editor. It pushes the effect's
// values into a connected editor (all of them at connection, the ones the
// host set since the last push otherwise) and is the editor's sink, which
// takes all sixteen values after every user change and writes them into the
// effect without notifying anybody. A guard stops the values it pushes from
// coming back as changes. The editor is reached through the view interface
// only; the link never sees the editor's class.
//
// Threads: Connected, ParameterChanged and Released run on the shell's
// thread of the call that caused them (Connected and Released under the
// effect's editor lock, ParameterChanged takes it itself when it has to)
// and hand every push to the editor's window thread, where the pushes run
// in order with the guard set. The guard, the sink calls and Updating live
// on that window thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "params/parameter_view.h"
#include "platform/ui/widgets/editor_window.h"

namespace corvane {

class TCorvane;

class TEditorLink final : public editor::TParameterSink {
 public:
  // `effect` holds the values and the editor reference; `editorLock` is its
  // editor lock. Both outlive the link (the effect owns it).
  TEditorLink(TCorvane& effect, std::mutex& editorLock)
      : effect_(effect), editorLock_(editorLock) {}
  TEditorLink(const TEditorLink&) = delete;
  TEditorLink& operator=(const TEditorLink&) = delete;

  // The effect's editor was connected: the editor reports here from now on
  // and shows all sixteen stored values.
  void Connected(platform::TEditorWindow* editor);
  // The host stored parameter `index`: the editor shows the stored value
  // (the latest one when the push runs). Indices beyond the sixteen show
  // nothing.
  void ParameterChanged(std::int32_t index);
  // The effect let go of `editor`: it reports to nobody any more. Returns
  // only once the editor's window thread has run everything queued for the
  // effect and cleared the sink.
  void Released(platform::TEditorWindow* editor);

  // The sink: writes all sixteen values (switches as 1.0 or 0.0) without
  // notifying anybody, sets the dirty flag and recomputes the cut-offs.
  // Does nothing while the link pushes into the editor or when the effect
  // has no editor.
  void CopyEditorToEffect(const editor::TParameterMirror& mirror) override;
  // The connected editor is being destroyed (by any path): the effect
  // forgets it, so that nothing later reaches the destroyed window.
  void ViewDestroyed(editor::TParameterView& view) override;

  // True while values are pushed into the editor. Window thread.
  bool Updating() const { return updating_; }

 private:
  // Pushes into the view with the guard set. Window thread.
  template <typename Push>
  void PushIntoView(editor::TParameterView& view, Push&& push);

  TCorvane& effect_;
  std::mutex& editorLock_;
  bool updating_ = false;
  // Parameters whose push is queued for the editor's window thread, one bit
  // per index; a queued push takes them all.
  std::atomic<std::uint32_t> pendingPushes_{0};
};

}  // namespace corvane
