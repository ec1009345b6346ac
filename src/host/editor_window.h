// What the host side needs of an editor window, whatever draws it: the
// exports create, place, measure, repaint and destroy editors through this.
#pragma once

#include <cstdint>

namespace corvane {

class TDelphiDirectXPluginBase;

class TEditorWindow {
 public:
  virtual ~TEditorWindow() = default;
  // Window thread, all of them.
  virtual std::int32_t ClientWidth() const = 0;
  virtual std::int32_t ClientHeight() const = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual void SetEnabled(bool enabled) = 0;
  // Makes the editor a child of the shell's window, at (left, top).
  virtual void SetParentWindow(std::intptr_t parent) = 0;
  virtual void SetPosition(std::int32_t left, std::int32_t top) = 0;
  // The native window handle, creating the window if it does not exist yet.
  virtual std::intptr_t WindowHandle() = 0;
  // Requests a repaint of every direct child control, index 0 to count - 1.
  virtual void InvalidateChildren() = 0;
  // Pushes a host parameter change into the matching control.
  virtual void ParameterChanged(TDelphiDirectXPluginBase& effect, std::int32_t index, float value) = 0;
  // The effect is connected: take all its parameter values.
  virtual void EditorConnected(TDelphiDirectXPluginBase& effect) = 0;
};

// An editor class: constructs an editor with no owner.
using EditorClass = TEditorWindow* (*)();

}  // namespace corvane
