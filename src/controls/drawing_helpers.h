// Helpers shared by the skinned controls: the linear colour blend and the
// dotted outline a control shows while it is edited in a form designer.
#pragma once

#include "platform/ui/raster/canvas.h"
#include "platform/ui/raster/colour.h"

namespace corvane::controls {

using platform::TColor;

// Blends c1 towards c2 by t = (x - x0) / (x1 - x0) (t = 0 when x1 = x0):
// per byte, c1 + (c2 - c1) * t truncated towards zero and kept to 8 bits.
// Any thread.
TColor BlendColour(TColor c1, TColor c2, double x0, double x1, double x);

// Black dotted outline around a w x h control. Callers draw it only while
// designing. Window thread.
void DrawDesignFrame(platform::TCanvas& canvas, int w, int h);

}  // namespace corvane::controls
