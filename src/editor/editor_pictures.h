// The editor's pictures by role: the control artwork generated in code and
// the face plate composed from the layout's design components.
//
// Threads: DrawPicture on the window thread of the editor being built; the
// face plate is composed once per process, by whichever thread asks first.
#pragma once

#include "editor/edit_form_layout.h"
#include "platform/ui/raster/bitmap.h"

namespace corvane::editor {

// Draws the picture of a role into the bitmap at its own size.
void DrawPicture(Picture picture, platform::TBitmap& bitmap);

// The 783 x 289 face plate: the brushed metal, the four panels, the groove
// lines, the screws and the logo, every caption that the window hides, the
// recesses and the LCD strip, and every knob's ticks and scale legends, all
// where the layout puts them. Deterministic: its textures come from a
// generator of its own, never from the process-wide one. Composed on first
// use and kept for the life of the process.
const platform::TBitmap& FacePlate();

// Composes a fresh face plate (what FacePlate keeps), for tests.
void ComposeFacePlate(platform::TBitmap& out);

}  // namespace corvane::editor
