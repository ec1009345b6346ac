// A windowless control: a rectangle in its parent surface with enabled and
// visible states, a font, a canvas that draws onto the parent's surface
// clipped to the control, paint requests, mouse hooks and the notices the
// skinned controls override.
#pragma once

#include <optional>

#include "platform/ui/raster/canvas.h"
#include "platform/ui/widgets/component.h"
#include "platform/ui/raster/font.h"

namespace corvane::platform {

class TSurface;

enum class TMouseButton { Left, Right, Middle };

// Keys and buttons held during a mouse event.
using TShiftState = unsigned;
inline constexpr TShiftState ssShift = 1;
inline constexpr TShiftState ssAlt = 2;
inline constexpr TShiftState ssCtrl = 4;
inline constexpr TShiftState ssLeft = 8;
inline constexpr TShiftState ssRight = 16;
inline constexpr TShiftState ssMiddle = 32;

class TGraphicControl : public TComponent {
 public:
  // Window thread, every member.
  explicit TGraphicControl(TComponent* owner);
  ~TGraphicControl() override;

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  TRect BoundsRect() const { return {left_, top_, left_ + width_, top_ + height_}; }
  // Moves and sizes the control; the old and the new area are repainted.
  void SetBounds(int left, int top, int width, int height);
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }

  bool Enabled() const { return enabled_; }
  // Stores the state and sends the enabled-changed notice when it changed.
  // Disabling drops the pointer capture first, if this control holds it.
  virtual void SetEnabled(bool on);
  bool Visible() const { return visible_; }
  // Hiding drops the pointer capture first, if this control holds it.
  void SetVisible(bool on);

  TSurface* Parent() const { return parent_; }
  // Leaves the old parent and joins the new one on top of its children.
  virtual void SetParent(TSurface* parent);

  const TFont& Font() const { return font_; }
  // Takes the font, stops following the parent's, sends the font notice.
  void SetFont(const TFont& font);
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool on);

  // Draws onto the parent's surface at the control's place, clipped to the
  // control (and, while the surface composes, to the area it repaints);
  // what it draws is reported as the surface's damage. Without a parent,
  // or while the control is hidden, it draws nothing.
  TCanvas& Canvas();
  // Asks the parent to repaint the control's area.
  void Invalidate();

  virtual void Paint() {}
  // Coordinates are the control's own.
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  // The surface dropped the pointer capture this control held (it was
  // disabled, hidden or taken off the surface, or the surface let go); no
  // mouse-up will follow. Not sent while the control is being destroyed.
  virtual void CaptureLost();

  // Used by the parent surface.
  void PaintClipped(const TRect& clip);
  void ParentFontChanged(const TFont& font);

 protected:
  // Notices; both invalidate by default.
  virtual void EnabledChanged();
  virtual void FontChanged();

 private:
  void DropCapture();

  int left_ = 0;
  int top_ = 0;
  int width_ = 0;
  int height_ = 0;
  bool enabled_ = true;
  bool visible_ = true;
  bool parentFont_ = true;
  TSurface* parent_ = nullptr;
  TFont font_;
  TCanvas canvas_;
  std::optional<TRect> paintClip_;
};

}  // namespace corvane::platform
