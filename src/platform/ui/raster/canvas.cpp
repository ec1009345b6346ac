/*
 * Every drawing call opens a TOperation and writes pixels only through Put. On leaving the
 * outermost operation, the bounding box of what was written is added to the damage list. Put
 * shifts canvas coordinates by the origin, drops pixels outside the target or the clip, and grows
 * written_ in target coordinates. Nested operations, such as the cell fill in TextOut, share one
 * box, so each outer call reports a single rectangle.
 */
#include "platform/ui/raster/canvas.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/ui/raster/damage_list.h"
#include "platform/ui/raster/text_renderer.h"

namespace corvane::platform {

class TCanvas::TOperation {
 public:
  explicit TOperation(TCanvas& canvas) : canvas_(canvas) {
    if (canvas_.depth_++ == 0) canvas_.written_ = {};
  }
  ~TOperation() {
    // An operation that wrote nothing, for example one wholly clipped, reports no damage.
    if (--canvas_.depth_ == 0 && canvas_.damage_ && !canvas_.written_.Empty()) {
      canvas_.damage_->Add(canvas_.written_);
    }
  }
  TOperation(const TOperation&) = delete;
  TOperation& operator=(const TOperation&) = delete;

 private:
  TCanvas& canvas_;
};

TCanvas::TCanvas(TBitmap* target) : target_(target) {}

void TCanvas::Bind(TBitmap* target, TPoint origin, std::optional<TRect> clip, TDamageList* damage) {
  target_ = target;
  origin_ = origin;
  clip_ = clip;
  damage_ = damage;
}

bool TCanvas::Writable(int x, int y, int* tx, int* ty) const {
  if (!target_) return false;
  *tx = x + origin_.x;
  *ty = y + origin_.y;
  if (*tx < 0 || *ty < 0 || *tx >= target_->Width() || *ty >= target_->Height()) return false;
  return !clip_ || clip_->Contains(*tx, *ty);
}

TColor TCanvas::Pixel(int x, int y) const {
  int tx = 0;
  int ty = 0;
  return Writable(x, y, &tx, &ty) ? target_->Pixel(tx, ty) : kNoPixel;
}

void TCanvas::Put(int x, int y, TColor c) {
  int tx = 0;
  int ty = 0;
  if (!Writable(x, y, &tx, &ty)) return;
  target_->SetPixel(tx, ty, c);
  if (!damage_) return;
  // written_ is half-open: a single pixel at (3, 7) gives {3, 7, 4, 8}.
  if (written_.Empty()) {
    written_ = {tx, ty, tx + 1, ty + 1};
  } else {
    written_.left = std::min(written_.left, tx);
    written_.top = std::min(written_.top, ty);
    written_.right = std::max(written_.right, tx + 1);
    written_.bottom = std::max(written_.bottom, ty + 1);
  }
}

void TCanvas::SetPixel(int x, int y, TColor c) {
  TOperation op(*this);
  Put(x, y, c);
}

void TCanvas::FillRect(const TRect& r) {
  TOperation op(*this);
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) Put(x, y, brush_.color);
  }
}

void TCanvas::RoundRect(int left, int top, int right, int bottom, int ew, int eh) {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  const int w = right - left;
  const int h = bottom - top;
  if (w <= 0 || h <= 0) return;
  TOperation op(*this);
  // Corner sizes are clamped to 0..w and 0..h, so a corner spans at most the whole side.
  ew = std::min(std::max(ew, 0), w);
  eh = std::min(std::max(eh, 0), h);
  const bool square = ew <= 1 || eh <= 1;
  // Pixel (x, y) covers the unit square from (x, y); it belongs to the shape
  // when its centre lies inside the rounded outline.
  auto inside = [&](int x, int y) {
    if (x < left || x >= right || y < top || y >= bottom) return false;
    if (square) return true;
    const double px = x + 0.5;
    const double py = y + 0.5;
    const double rx = ew / 2.0;
    const double ry = eh / 2.0;
    double cx = 0;
    double cy = 0;
    // A centre lies in a corner only when it is within rx of the left or right side and within ry
    // of the top or bottom; elsewhere it is inside. For a 10 x 10 box at 0 with ew = eh = 4, pixel
    // (0, 0) has centre (0.5, 0.5) and corner centre (2, 2). That gives dx = dy = -0.75 and a sum
    // of 1.125 > 1, so the pixel is left out.
    if (px < left + rx) {
      cx = left + rx;
    } else if (px > right - rx) {
      cx = right - rx;
    } else {
      return true;
    }
    if (py < top + ry) {
      cy = top + ry;
    } else if (py > bottom - ry) {
      cy = bottom - ry;
    } else {
      return true;
    }
    const double dx = (px - cx) / rx;
    const double dy = (py - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
  };
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      if (!inside(x, y)) continue;
      // A shape pixel with any of its four neighbours outside the shape is outline and takes the
      // pen; the others take the brush only when it is solid.
      const bool edge =
          !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
      if (edge) {
        Put(x, y, pen_.color);
      } else if (brush_.style == TBrushStyle::Solid) {
        Put(x, y, brush_.color);
      }
    }
  }
}

void TCanvas::Polyline(const std::vector<TPoint>& points) {
  TOperation op(*this);
  long step = 0;
  auto plot = [&](int x, int y) {
    // step counts every plotted position, including ones Put drops, so a dotted pattern keeps its
    // phase across clipping and segment joins.
    if (pen_.style == TPenStyle::Solid || step % 2 == 0) Put(x, y, pen_.color);
    ++step;
  };
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    int x0 = points[i].x;
    int y0 = points[i].y;
    const int x1 = points[i + 1].x;
    const int y1 = points[i + 1].y;
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    // Bresenham stepping. The loop stops on reaching the end point without plotting it, so a
    // zero-length segment plots nothing.
    while (x0 != x1 || y0 != y1) {
      plot(x0, y0);
      const int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x0 += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y0 += sy;
      }
    }
  }
}

void TCanvas::Draw(int x, int y, const TBitmap& bitmap) {
  TOperation op(*this);
  const bool transparent = bitmap.Transparent();
  const TColor key = bitmap.TransparentColor();
  for (int by = 0; by < bitmap.Height(); ++by) {
    for (int bx = 0; bx < bitmap.Width(); ++bx) {
      const TColor c = bitmap.Pixel(bx, by);
      if (transparent && c == key) continue;
      Put(x + bx, y + by, c);
    }
  }
}

void TCanvas::StretchDraw(const TRect& r, const TBitmap& bitmap) {
  if (r.Empty() || bitmap.Width() <= 0 || bitmap.Height() <= 0) return;
  TOperation op(*this);
  const bool transparent = bitmap.Transparent();
  const TColor key = bitmap.TransparentColor();
  // Each target pixel samples source pixel (x * bitmap width / w, y * bitmap height / h), with the
  // products in long long. For example, a 2-pixel-wide bitmap stretched to 5 takes source columns
  // 0, 0, 0, 1, 1.
  const long long w = r.Width();
  const long long h = r.Height();
  for (int y = 0; y < h; ++y) {
    const int by = static_cast<int>(y * bitmap.Height() / h);
    for (int x = 0; x < w; ++x) {
      const int bx = static_cast<int>(x * bitmap.Width() / w);
      const TColor c = bitmap.Pixel(bx, by);
      if (transparent && c == key) continue;
      Put(r.left + x, r.top + y, c);
    }
  }
}

TTextExtent TCanvas::TextExtent(std::string_view text) const { return MeasureText(font_, text); }

void TCanvas::TextOut(int x, int y, std::string_view text) {
  TOperation op(*this);
  if (brush_.style == TBrushStyle::Solid) {
    const TTextExtent e = TextExtent(text);
    FillRect({x, y, x + e.width, y + e.height});
  }
  const TColor colour = font_.color;
  RasteriseText(font_, text, [&](int px, int py) { Put(x + px, y + py, colour); });
}

}  // namespace corvane::platform
