// The canvas the controls draw with: pen, brush and font, rectangles,
// rounded rectangles, polylines, per-pixel access, bitmap drawing and text.
// It draws on a bitmap, either its own bitmap or, for a control, the
// parent surface's bitmap shifted to the control's origin and clipped to it.
// A canvas bound with a damage list reports, once per drawing operation,
// the bounding rectangle (in the bitmap's coordinates) of the pixels that
// operation wrote; a canvas on a plain bitmap reports nothing.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/ui/raster/bitmap.h"
#include "platform/ui/raster/colour.h"
#include "platform/ui/raster/font.h"
#include "platform/ui/raster/text_renderer.h"

namespace corvane::platform {

class TDamageList;

enum class TPenStyle { Solid, Dot };
// Pens are one pixel wide.
struct TPen {
  TColor color = kBlack;
  TPenStyle style = TPenStyle::Solid;
};

enum class TBrushStyle { Solid, Clear };
struct TBrush {
  TColor color = kWhite;
  TBrushStyle style = TBrushStyle::Solid;
};

class TCanvas {
 public:
  // A canvas on a bitmap (or on nothing until bound). Window thread.
  explicit TCanvas(TBitmap* target = nullptr);

  // Points the canvas at a bitmap with the canvas's (0, 0) at origin and
  // everything outside clip (in the bitmap's coordinates) left alone. A
  // null target makes every drawing operation do nothing. With a damage
  // list, what each operation writes is added to it.
  void Bind(TBitmap* target, TPoint origin, std::optional<TRect> clip,
            TDamageList* damage = nullptr);
  TBitmap* Target() const { return target_; }

  TPen& Pen() { return pen_; }
  TBrush& Brush() { return brush_; }
  TFont& Font() { return font_; }
  const TFont& Font() const { return font_; }

  // Fills the rectangle with the brush colour (even with a clear brush, as
  // a fill is asked for explicitly).
  void FillRect(const TRect& r);
  // Outline with the pen, interior with the brush (a clear brush leaves the
  // interior); right and bottom are exclusive, and each corner is a quarter
  // of an ellipse of width ew and height eh. ew or eh of 1 or less gives
  // square corners.
  void RoundRect(int left, int top, int right, int bottom, int ew, int eh);
  // Lines through the points with the pen; each segment leaves out its end
  // point, so a closed figure draws its first point once. A dotted pen sets
  // every other pixel, the pattern running on across the segments.
  void Polyline(const std::vector<TPoint>& points);

  // kNoPixel outside the bitmap or the clip.
  TColor Pixel(int x, int y) const;
  // Ignored outside the bitmap or the clip.
  void SetPixel(int x, int y, TColor c);

  // Draws a bitmap with its top-left corner at (x, y), leaving out its
  // transparent colour when it is transparent.
  void Draw(int x, int y, const TBitmap& bitmap);
  // Draws a bitmap scaled to the rectangle (nearest pixel), honouring its
  // transparency as Draw does.
  void StretchDraw(const TRect& r, const TBitmap& bitmap);

  TTextExtent TextExtent(std::string_view text) const;
  int TextWidth(std::string_view text) const { return TextExtent(text).width; }
  int TextHeight(std::string_view text) const { return TextExtent(text).height; }
  // Text in the font colour with the top-left of its cell at (x, y); a solid
  // brush first fills the cell with the brush colour, a clear one does not.
  void TextOut(int x, int y, std::string_view text);

 private:
  // Brackets one drawing operation (operations may nest: text fills its
  // cell first); the outermost reports what was written.
  class TOperation;

  bool Writable(int x, int y, int* tx, int* ty) const;
  // Writes a pixel in canvas coordinates, noting it for the damage.
  void Put(int x, int y, TColor c);

  TBitmap* target_ = nullptr;
  TDamageList* damage_ = nullptr;
  int depth_ = 0;
  TRect written_;
  TPoint origin_{};
  std::optional<TRect> clip_;
  TPen pen_;
  TBrush brush_;
  TFont font_;
};

}  // namespace corvane::platform
