/*
 * Holds a control's bounds, states and font, and turns each change into repaint requests on its
 * parent surface. Drawing goes through a canvas bound to the parent's bitmap.
 */
#include "platform/ui/widgets/graphic_control.h"

#include "platform/ui/widgets/surface.h"

namespace corvane::platform {

TGraphicControl::TGraphicControl(TComponent* owner) : TComponent(owner) {}

TGraphicControl::~TGraphicControl() {
  MarkDestroying();
  // Takes the control off the parent's list so that the surface never reaches a deleted child.
  if (parent_) parent_->RemoveChild(this);
}

void TGraphicControl::SetBounds(int left, int top, int width, int height) {
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  // The old area is invalidated before the fields change and the new area after, so both get
  // repainted.
  Invalidate();
  left_ = left;
  top_ = top;
  // A negative size is stored as 0, which gives an empty bounds rectangle.
  width_ = width < 0 ? 0 : width;
  height_ = height < 0 ? 0 : height;
  Invalidate();
}

void TGraphicControl::SetEnabled(bool on) {
  if (on == enabled_) return;
  if (!on) DropCapture();
  enabled_ = on;
  EnabledChanged();
}

void TGraphicControl::SetVisible(bool on) {
  if (on == visible_) return;
  if (!on) DropCapture();
  // The surface is called directly because Invalidate does nothing while hidden, so the area is
  // repainted whether the control is being shown or hidden.
  if (parent_) parent_->InvalidateRect(BoundsRect());
  visible_ = on;
  if (parent_) parent_->InvalidateRect(BoundsRect());
}

void TGraphicControl::SetParent(TSurface* parent) {
  if (parent == parent_) return;
  if (parent_) parent_->RemoveChild(this);
  parent_ = parent;
  if (parent_) {
    parent_->InsertChild(this);
    // A child that follows its parent's font takes the new parent's font on joining.
    if (parentFont_) ParentFontChanged(parent_->Font());
    Invalidate();
  }
}

void TGraphicControl::SetFont(const TFont& font) {
  // Any explicit font ends following the parent, even one equal to the current font.
  parentFont_ = false;
  if (font == font_) return;
  font_ = font;
  FontChanged();
}

void TGraphicControl::SetParentFont(bool on) {
  parentFont_ = on;
  if (on && parent_) ParentFontChanged(parent_->Font());
}

void TGraphicControl::ParentFontChanged(const TFont& font) {
  if (!parentFont_ || font == font_) return;
  font_ = font;
  FontChanged();
}

TCanvas& TGraphicControl::Canvas() {
  // A hidden control has nothing on show to draw over.
  const bool drawable = parent_ && visible_;
  TRect clip = BoundsRect();
  if (paintClip_) clip = clip.Intersect(*paintClip_);
  // When the control is hidden or has no parent, the canvas is bound to no bitmap.
  canvas_.Bind(drawable ? &parent_->Bitmap() : nullptr, {left_, top_}, clip,
               drawable ? &parent_->DrawingDamage() : nullptr);
  return canvas_;
}

void TGraphicControl::Invalidate() {
  if (parent_ && visible_) parent_->InvalidateRect(BoundsRect());
}

void TGraphicControl::MouseDown(TMouseButton, TShiftState, int, int) {}
void TGraphicControl::MouseMove(TShiftState, int, int) {}
void TGraphicControl::MouseUp(TMouseButton, TShiftState, int, int) {}
void TGraphicControl::CaptureLost() {}

void TGraphicControl::DropCapture() {
  if (parent_ && parent_->CaptureControl() == this) parent_->ReleaseCapture();
}

void TGraphicControl::PaintClipped(const TRect& clip) {
  // The clip is set only for the length of this Paint call and is read by Canvas.
  paintClip_ = clip;
  Paint();
  paintClip_.reset();
}

void TGraphicControl::EnabledChanged() { Invalidate(); }
void TGraphicControl::FontChanged() { Invalidate(); }

}  // namespace corvane::platform
