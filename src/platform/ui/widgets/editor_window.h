// What a host needs of an editor window, whatever draws it: the exports
// measure, place, show, repaint and destroy editors through this interface
// and never see the controls inside.
//
// Threads: every member may be called from any thread. An editor has one
// window thread on which its controls live (a windowed editor's own event
// thread; for a headless editor, the thread that made it headless); calls
// made elsewhere are handed to that thread (Post, Send) and the editor's
// state is touched there only. Calls that change the editor's window
// (SetParentWindow, ReleaseWindow, deleting it) come from one host thread
// at a time, never from the window thread of a windowed editor.
#pragma once

#include <cstdint>
#include <functional>

namespace corvane::platform {

class TEditorWindow {
 public:
  using Task = std::function<void()>;

  virtual ~TEditorWindow() = default;
  // Fixed for the editor's life.
  virtual std::int32_t ClientWidth() const = 0;
  virtual std::int32_t ClientHeight() const = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual void SetEnabled(bool enabled) = 0;
  // Makes the editor a child of the shell's window: 0 makes it headless (it
  // draws into memory only). False when the editor cannot live in that
  // window (no backend for it, or the window cannot be reached); the editor
  // is then left as it was.
  virtual bool SetParentWindow(std::intptr_t parent) = 0;
  virtual void SetPosition(std::int32_t left, std::int32_t top) = 0;
  // The native window handle, creating the window if it does not exist yet.
  virtual std::intptr_t WindowHandle() = 0;
  // Requests a repaint of every direct child control, index 0 to count - 1.
  virtual void InvalidateChildren() = 0;

  // Runs a task on the window thread, after every task handed over before
  // it: at once when called there, otherwise later. An editor without a
  // thread of its own runs it at once.
  virtual void Post(Task task) { task(); }
  // The same, and returns once the task has run (or was dropped because
  // the editor is being destroyed).
  virtual void Send(Task task) { task(); }
  // Ends the native window and any thread of its own; the editor then
  // belongs to the calling thread, which may delete it. Nothing touches the
  // window afterwards. Deleting an editor does it first in any case.
  virtual void ReleaseWindow() {}
};

// An editor class: constructs an editor with no owner and no window yet.
using EditorClass = TEditorWindow* (*)();

}  // namespace corvane::platform
