// TForm: a fixed-size window of windowless controls. It is the surface its
// controls draw on, and the editor window a host places into its own window
// (TEditorWindow): shown or hidden, enabled or disabled, positioned, with a
// backend that presents it (headless for a parent handle of 0, a native
// window backend otherwise).
//
// Threads: every member runs on the form's window thread.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/editor_window.h"
#include "platform/ui/surface.h"
#include "platform/ui/window_backend.h"

namespace corvane::platform {

class TForm : public TSurface, public TEditorWindow {
 public:
  // A form with no owner, of the given client size, visible, enabled, with
  // no window until SetParentWindow or WindowHandle.
  TForm(int clientWidth, int clientHeight);
  ~TForm() override;

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption) { caption_ = caption; }

  // TEditorWindow.
  std::int32_t ClientWidth() const override { return Width(); }
  std::int32_t ClientHeight() const override { return Height(); }
  void SetVisible(bool visible) override;
  void SetEnabled(bool enabled) override;
  bool SetParentWindow(std::intptr_t parent) override;
  void SetPosition(std::int32_t left, std::int32_t top) override;
  std::intptr_t WindowHandle() override;
  void InvalidateChildren() override;

  bool Visible() const { return visible_; }
  bool Enabled() const { return enabled_; }
  std::int32_t Left() const { return left_; }
  std::int32_t Top() const { return top_; }
  std::intptr_t ParentWindow() const { return parent_; }
  TWindowBackend* Backend() const { return backend_.get(); }

  // Pointer input from the backend, in client coordinates. A hidden or
  // disabled form takes none.
  void PointerDown(TMouseButton button, TShiftState shift, int x, int y);
  void PointerMove(TShiftState shift, int x, int y);
  void PointerUp(TMouseButton button, TShiftState shift, int x, int y);

  // A JSON object describing what the form shows, for tests and tools.
  virtual std::string DescribeState() const;

 private:
  bool TakesInput() const { return visible_ && enabled_; }

  std::string caption_;
  bool visible_ = true;
  bool enabled_ = true;
  std::int32_t left_ = 0;
  std::int32_t top_ = 0;
  std::intptr_t parent_ = 0;
  std::unique_ptr<TWindowBackend> backend_;
};

}  // namespace corvane::platform
