// The bitmaps the gallery needs, drawn in code at the sizes the editor uses:
// knob faces (45 x 45 on white), LED faces (24 x 34), the position dot
// (6 x 6) and four shimmer frames (28 x 28).
#pragma once

#include "platform/ui/bitmap.h"

namespace corvane::gallery {

enum class KnobRing { Plain, Light, Dark };

void DrawKnobFace(platform::TBitmap& bitmap, KnobRing ring, bool disabled);

enum class LedFace { UpOff, UpOn, DownOff, DownOn, DisabledOff, DisabledOn };
void DrawLedFace(platform::TBitmap& bitmap, LedFace face);

// A white dot on a black ground; the knob draws it with the ground left out.
void DrawDot(platform::TBitmap& bitmap);

// Shimmer frame 0 to 3: a small highlight that moves round the cap, on a
// magenta ground that the bottom-left pixel marks as transparent.
void DrawShimmer(platform::TBitmap& bitmap, int frame);

}  // namespace corvane::gallery
