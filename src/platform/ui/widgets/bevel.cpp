#include "platform/ui/widgets/bevel.h"

#include <utility>

#include "platform/ui/raster/canvas.h"

namespace corvane::platform {

TBevel::TBevel(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 50, 50); }

void TBevel::SetShape(TBevelShape shape) {
  if (shape == shape_) return;
  shape_ = shape;
  Invalidate();
}

void TBevel::SetStyle(TBevelStyle style) {
  if (style == style_) return;
  style_ = style;
  Invalidate();
}

void TBevel::Paint() {
  const int w = Width();
  const int h = Height();
  if (w <= 0 || h <= 0) return;
  TCanvas& canvas = Canvas();
  TColor first = kShadow;  // top and left, or the first of a line's two
  TColor second = kHighlight;
  if (style_ == TBevelStyle::Raised) std::swap(first, second);
  auto fill = [&canvas](TRect r, TColor c) {
    canvas.Brush().color = c;
    canvas.FillRect(r);
  };
  // An outline of r: top and left in a, bottom and right in b, which also
  // takes the top-right and bottom-left corners.
  auto outline = [&fill](TRect r, TColor a, TColor b) {
    fill({r.left, r.top, r.right, r.top + 1}, a);
    fill({r.left, r.top, r.left + 1, r.bottom}, a);
    fill({r.left, r.bottom - 1, r.right, r.bottom}, b);
    fill({r.right - 1, r.top, r.right, r.bottom}, b);
  };
  switch (shape_) {
    case TBevelShape::Box: outline({0, 0, w, h}, first, second); break;
    case TBevelShape::Frame:
      // The second outline first, so that the first stays whole where the
      // two cross.
      outline({1, 1, w, h}, second, second);
      outline({0, 0, w - 1, h - 1}, first, first);
      break;
    case TBevelShape::TopLine:
      fill({0, 0, w, 1}, first);
      fill({0, 1, w, 2}, second);
      break;
    case TBevelShape::BottomLine:
      fill({0, h - 2, w, h - 1}, first);
      fill({0, h - 1, w, h}, second);
      break;
    case TBevelShape::LeftLine:
      fill({0, 0, 1, h}, first);
      fill({1, 0, 2, h}, second);
      break;
    case TBevelShape::RightLine:
      fill({w - 2, 0, w - 1, h}, first);
      fill({w - 1, 0, w, h}, second);
      break;
    case TBevelShape::Spacer: break;
  }
}

}  // namespace corvane::platform
