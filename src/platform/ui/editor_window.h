// What a host needs of an editor window, whatever draws it: the exports
// measure, place, show, repaint and destroy editors through this interface
// and never see the controls inside.
//
// Threads: every member runs on the editor's window thread, which for the
// headless backend is the thread that created the editor.
#pragma once

#include <cstdint>

namespace corvane::platform {

class TEditorWindow {
 public:
  virtual ~TEditorWindow() = default;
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
};

// An editor class: constructs an editor with no owner and no window yet.
using EditorClass = TEditorWindow* (*)();

}  // namespace corvane::platform
