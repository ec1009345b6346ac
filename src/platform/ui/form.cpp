/*
 * Records the form's visibility, enabled state, position and parent, and passes each change on to
 * the backend when one exists. SetParentWindow picks the backend: headless for a parent of 0,
 * otherwise whatever the installed factory makes. It swaps the new backend in only once it exists.
 * Pointer input reaches the controls only while the form is both visible and enabled.
 */
#include "platform/ui/form.h"

#include <atomic>

#include "platform/ui/headless_window.h"

namespace corvane::platform {

namespace {
// Null until a factory is installed; until then only a parent of 0 gets a backend.
std::atomic<WindowBackendFactory> gFactory{nullptr};
}  // namespace

void SetWindowBackendFactory(WindowBackendFactory factory) { gFactory.store(factory); }
WindowBackendFactory GetWindowBackendFactory() { return gFactory.load(); }

TForm::TForm(int clientWidth, int clientHeight) : TSurface(nullptr, clientWidth, clientHeight) {}

TForm::~TForm() {
  // The window goes first, so that nothing presents a half-destroyed form.
  backend_.reset();
}

void TForm::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  if (backend_) backend_->VisibleChanged(visible);
}

void TForm::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (backend_) backend_->EnabledChanged(enabled);
}

bool TForm::SetParentWindow(std::intptr_t parent) {
  // A failed switch leaves backend_ and parent_ as they were.
  if (backend_ && parent == parent_) return true;
  std::unique_ptr<TWindowBackend> backend;
  if (parent == 0) {
    backend = std::make_unique<THeadlessWindow>(*this);
  } else if (const WindowBackendFactory factory = GetWindowBackendFactory()) {
    backend = factory(*this, parent);
  }
  if (!backend) return false;
  backend_ = std::move(backend);
  parent_ = parent;
  return true;
}

void TForm::SetPosition(std::int32_t left, std::int32_t top) {
  left_ = left;
  top_ = top;
  if (backend_) backend_->PositionChanged(left, top);
}

std::intptr_t TForm::WindowHandle() {
  // Without a backend the form goes headless first, so backend_ is never null here.
  if (!backend_) SetParentWindow(0);
  return backend_->Handle();
}

void TForm::InvalidateChildren() {
  // Loops over a copy, so an Invalidate that changes the child list cannot disturb the loop.
  for (TGraphicControl* child : std::vector<TGraphicControl*>(Children())) child->Invalidate();
}

void TForm::PointerDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (TakesInput()) MouseDown(button, shift, x, y);
}

void TForm::PointerMove(TShiftState shift, int x, int y) {
  if (TakesInput()) MouseMove(shift, x, y);
}

void TForm::PointerUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (TakesInput()) MouseUp(button, shift, x, y);
}

std::string TForm::DescribeState() const { return "{}"; }

}  // namespace corvane::platform
