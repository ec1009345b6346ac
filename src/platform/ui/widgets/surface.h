// The parent surface of windowless controls, headless: an off-screen bitmap
// that composes its children bottom to top and takes injected mouse events,
// delivering each to the topmost visible and enabled control under the
// pointer, with capture while the left button is held. A window backend
// shows this bitmap and feeds its mouse events in.
//
// Two lists of rectangles: the invalid area, which Update repaints, and the
// damage, every pixel of the bitmap that changed since a backend last took
// it (repaints, and whatever controls draw through their canvas at any
// other time). A backend calls Update, then presents TakeDamage().
#pragma once

#include <vector>

#include "platform/ui/raster/bitmap.h"
#include "platform/ui/widgets/component.h"
#include "platform/ui/raster/damage_list.h"
#include "platform/ui/raster/font.h"
#include "platform/ui/widgets/graphic_control.h"

namespace corvane::platform {

class TSurface : public TComponent {
 public:
  // Window thread, every member.
  TSurface(TComponent* owner, int width, int height);
  ~TSurface() override;

  int Width() const { return bitmap_.Width(); }
  int Height() const { return bitmap_.Height(); }
  void SetSize(int width, int height);
  // The background behind the children.
  TColor Color() const { return color_; }
  void SetColor(TColor c);
  const TFont& Font() const { return font_; }
  // Passes the font on to every child that follows its parent's font.
  void SetFont(const TFont& font);

  // Writing into the bitmap directly is not seen as damage; whoever does
  // reports it with AddDamage.
  TBitmap& Bitmap() { return bitmap_; }
  const std::vector<TGraphicControl*>& Children() const { return children_; }

  // Paint requests collect into the invalid list (clipped to the surface);
  // Update repaints it.
  void InvalidateRect(const TRect& r);
  bool NeedsUpdate() const { return !invalid_.Empty(); }
  // The bounds of the invalid list.
  TRect InvalidArea() const { return invalid_.Bounds(); }
  const TDamageList& InvalidRects() const { return invalid_; }
  // Repaints the invalid list rectangle by rectangle: background, then every
  // visible child that meets the rectangle, bottom to top, clipped to it.
  // Each repainted rectangle becomes damage. Requests made while painting
  // wait for the next Update.
  void Update();
  // Repaints everything now.
  void Repaint();

  // What changed in the bitmap since the last TakeDamage.
  const TDamageList& Damage() const { return damage_; }
  std::vector<TRect> TakeDamage() { return damage_.Take(); }
  // Records a change made to the bitmap (clipped to the surface).
  void AddDamage(const TRect& r);
  // The list a control's canvas reports its drawing to. Used by
  // TGraphicControl::Canvas.
  TDamageList& DrawingDamage() { return damage_; }

  // The topmost visible and enabled child under the point, or null;
  // disabled and hidden children let the pointer through.
  TGraphicControl* ControlAt(int x, int y) const;
  TGraphicControl* CaptureControl() const { return capture_; }
  // Drops the capture, if any; the control that held it gets CaptureLost.
  // Disabling, hiding or removing the captured control drops it too (a
  // control being destroyed, or a surface being destroyed, sends no
  // notice).
  void ReleaseCapture();
  // Mouse input in the surface's coordinates.
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  void MouseMove(TShiftState shift, int x, int y);
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y);

  // Used by TGraphicControl::SetParent and its destructor.
  void InsertChild(TGraphicControl* child);
  void RemoveChild(TGraphicControl* child);

 private:
  TBitmap bitmap_;
  TColor color_ = 0xC0C0C0;
  TFont font_;
  std::vector<TGraphicControl*> children_;
  TDamageList invalid_;
  TDamageList damage_;
  TGraphicControl* capture_ = nullptr;
};

}  // namespace corvane::platform
