// The parent surface of windowless controls, headless: an off-screen bitmap
// that composes its children bottom to top and takes injected mouse events,
// delivering each to the topmost visible and enabled control under the
// pointer, with capture while the left button is held. A window backend
// shows this bitmap and feeds its mouse events in.
#pragma once

#include <vector>

#include "platform/ui/bitmap.h"
#include "platform/ui/component.h"
#include "platform/ui/font.h"
#include "platform/ui/graphic_control.h"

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

  TBitmap& Bitmap() { return bitmap_; }
  const std::vector<TGraphicControl*>& Children() const { return children_; }

  // Paint requests collect into one pending area; Update repaints it.
  void InvalidateRect(const TRect& r);
  bool NeedsUpdate() const { return !invalid_.Empty(); }
  TRect InvalidArea() const { return invalid_; }
  // Repaints the pending area: background, then every visible child that
  // meets it, bottom to top.
  void Update();
  // Repaints everything now.
  void Repaint();

  // The topmost visible and enabled child under the point, or null;
  // disabled and hidden children let the pointer through.
  TGraphicControl* ControlAt(int x, int y) const;
  TGraphicControl* CaptureControl() const { return capture_; }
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
  TRect invalid_;
  TGraphicControl* capture_ = nullptr;
};

}  // namespace corvane::platform
