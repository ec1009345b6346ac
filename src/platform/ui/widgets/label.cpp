#include "platform/ui/widgets/label.h"

#include "platform/ui/raster/canvas.h"
#include "platform/ui/raster/text_renderer.h"

namespace corvane::platform {

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner) { FitToText(); }

void TLabel::SetCaption(const std::string& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  FitToText();
  Invalidate();
}

void TLabel::SetAutoSize(bool on) {
  if (on == autoSize_) return;
  autoSize_ = on;
  FitToText();
  Invalidate();
}

void TLabel::SetAlignment(TAlignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  FitToText();
  Invalidate();
}

void TLabel::SetTransparent(bool on) {
  if (on == transparent_) return;
  transparent_ = on;
  Invalidate();
}

void TLabel::SetColor(TColor c) {
  c &= 0xFFFFFF;
  if (c == color_) return;
  color_ = c;
  Invalidate();
}

void TLabel::FontChanged() {
  FitToText();
  TGraphicControl::FontChanged();
}

void TLabel::FitToText() {
  if (!autoSize_) return;
  const TTextExtent e = MeasureText(Font(), caption_);
  int left = Left();
  switch (alignment_) {
    case TAlignment::LeftJustify: break;
    case TAlignment::RightJustify: left += Width() - e.width; break;
    case TAlignment::Center:
      // Halving towards zero: a caption that grows and shrinks back by the
      // same amount returns to where it started.
      left += (Width() - e.width) / 2;
      break;
  }
  SetBounds(left, Top(), e.width, e.height);
}

void TLabel::Paint() {
  TCanvas& canvas = Canvas();
  if (!transparent_) {
    canvas.Brush().color = color_;
    canvas.FillRect({0, 0, Width(), Height()});
  }
  if (caption_.empty()) return;
  canvas.Font() = Font();
  canvas.Brush().style = TBrushStyle::Clear;
  int x = 0;
  if (alignment_ != TAlignment::LeftJustify) {
    const int free = Width() - canvas.TextWidth(caption_);
    x = alignment_ == TAlignment::RightJustify ? free : free / 2;
  }
  canvas.TextOut(x, 0, caption_);
  canvas.Brush().style = TBrushStyle::Solid;
}

}  // namespace corvane::platform
