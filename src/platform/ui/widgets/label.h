// TLabel: a windowless line of text in the control's font (colour and
// weight from it), placed left, right or centred in its box from the top,
// clipped to the box, over the parent's picture or over a filled box. By
// default the box takes the size of the text and keeps the edge or centre
// its alignment names.
#pragma once

#include <string>

#include "platform/ui/raster/colour.h"
#include "platform/ui/widgets/graphic_control.h"

namespace corvane::platform {

enum class TAlignment { LeftJustify, RightJustify, Center };

class TLabel : public TGraphicControl {
 public:
  // Window thread, every member.
  explicit TLabel(TComponent* owner);

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  // When on, width is the text's width and height its ascent plus descent
  // (as MeasureText gives them for the label's font), refitted whenever the
  // caption, the font, the alignment or this setting changes. A left-
  // justified label keeps its left edge, a right-justified one its right
  // edge, a centred one its centre.
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool on);
  // Where the text sits across the box.
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  // When off, the box is filled with Color() under the text.
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool on);
  TColor Color() const { return color_; }
  void SetColor(TColor c);

  void Paint() override;

 protected:
  void FontChanged() override;

 private:
  void FitToText();

  std::string caption_;
  bool autoSize_ = true;
  TAlignment alignment_ = TAlignment::LeftJustify;
  bool transparent_ = true;
  TColor color_ = 0xC0C0C0;
};

}  // namespace corvane::platform
