// TBevel: a windowless etched box, groove or line in two greys, dark
// (0x808080) and white. A lowered line is a dark line with a white one just
// below or to the right of it; a raised line swaps the two colours. Draws
// over the parent's picture and leaves its inside alone.
#pragma once

#include "platform/ui/widgets/graphic_control.h"

namespace corvane::platform {

enum class TBevelShape {
  Box,         // one outline: top and left dark, bottom and right white (lowered)
  Frame,       // a groove: a dark outline of all but the last row and column,
               // and under it a white one of all but the first (lowered)
  TopLine,     // rows 0 and 1
  BottomLine,  // the last two rows
  LeftLine,    // columns 0 and 1
  RightLine,   // the last two columns
  Spacer,      // nothing
};

enum class TBevelStyle { Lowered, Raised };

class TBevel : public TGraphicControl {
 public:
  static constexpr TColor kShadow = 0x808080;
  static constexpr TColor kHighlight = 0xFFFFFF;

  // Window thread, every member.
  explicit TBevel(TComponent* owner);

  TBevelShape Shape() const { return shape_; }
  void SetShape(TBevelShape shape);
  TBevelStyle Style() const { return style_; }
  void SetStyle(TBevelStyle style);

  void Paint() override;

 private:
  TBevelShape shape_ = TBevelShape::Box;
  TBevelStyle style_ = TBevelStyle::Lowered;
};

}  // namespace corvane::platform
