#include "platform/ui/widgets/surface.h"

#include <algorithm>

namespace corvane::platform {

TSurface::TSurface(TComponent* owner, int width, int height) : TComponent(owner) {
  bitmap_.SetSize(width, height);
  bitmap_.Fill(color_);
}

TSurface::~TSurface() {
  MarkDestroying();
  // Children that outlive their parent lose it; owned ones go with the
  // components this surface owns.
  for (TGraphicControl* child : std::vector<TGraphicControl*>(children_)) child->SetParent(nullptr);
}

void TSurface::SetSize(int width, int height) {
  bitmap_.SetSize(width, height);
  invalid_.Clear();
  damage_.Clear();
  Repaint();
}

void TSurface::SetColor(TColor c) {
  color_ = c & 0xFFFFFF;
  InvalidateRect({0, 0, Width(), Height()});
}

void TSurface::SetFont(const TFont& font) {
  font_ = font;
  for (TGraphicControl* child : std::vector<TGraphicControl*>(children_))
    child->ParentFontChanged(font_);
}

void TSurface::InvalidateRect(const TRect& r) {
  invalid_.Add(r.Intersect({0, 0, Width(), Height()}));
}

void TSurface::AddDamage(const TRect& r) { damage_.Add(r.Intersect({0, 0, Width(), Height()})); }

void TSurface::Update() {
  for (const TRect& pending : invalid_.Take()) {
    const TRect area = pending.Intersect({0, 0, Width(), Height()});
    if (area.Empty()) continue;
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) bitmap_.SetPixel(x, y, color_);
    }
    // A child's paint may add or remove children; walk a copy and skip
    // those that left meanwhile.
    const std::vector<TGraphicControl*> order = children_;
    for (TGraphicControl* child : order) {
      if (std::find(children_.begin(), children_.end(), child) == children_.end()) continue;
      if (!child->Visible()) continue;
      const TRect clip = child->BoundsRect().Intersect(area);
      if (clip.Empty()) continue;
      child->PaintClipped(clip);
    }
    damage_.Add(area);
  }
}

void TSurface::Repaint() {
  InvalidateRect({0, 0, Width(), Height()});
  Update();
}

TGraphicControl* TSurface::ControlAt(int x, int y) const {
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    TGraphicControl* c = *it;
    if (c->Visible() && c->Enabled() && c->BoundsRect().Contains(x, y)) return c;
  }
  return nullptr;
}

void TSurface::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl* target = capture_ ? capture_ : ControlAt(x, y);
  if (!target) return;
  if (button == TMouseButton::Left) capture_ = target;
  if (target->Enabled()) target->MouseDown(button, shift, x - target->Left(), y - target->Top());
}

void TSurface::MouseMove(TShiftState shift, int x, int y) {
  TGraphicControl* target = capture_ ? capture_ : ControlAt(x, y);
  if (target && target->Enabled()) target->MouseMove(shift, x - target->Left(), y - target->Top());
}

void TSurface::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl* target = capture_ ? capture_ : ControlAt(x, y);
  if (button == TMouseButton::Left) capture_ = nullptr;
  if (target && target->Enabled())
    target->MouseUp(button, shift, x - target->Left(), y - target->Top());
}

void TSurface::ReleaseCapture() {
  TGraphicControl* held = capture_;
  if (!held) return;
  capture_ = nullptr;
  if (!held->Destroying() && !Destroying()) held->CaptureLost();
}

void TSurface::InsertChild(TGraphicControl* child) {
  if (std::find(children_.begin(), children_.end(), child) == children_.end())
    children_.push_back(child);
}

void TSurface::RemoveChild(TGraphicControl* child) {
  // The control ends its gesture while it is still a child here.
  if (capture_ == child) ReleaseCapture();
  const auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return;
  children_.erase(it);
  if (child->Visible()) InvalidateRect(child->BoundsRect());
}

}  // namespace corvane::platform
