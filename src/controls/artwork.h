// The editor's pictures, drawn in code at the sizes the editor shows them:
// knob faces, LED button faces, the knob's dot and shimmer frames, the
// recesses behind the push buttons, the LCD strip, screw heads, the logo
// and the small pi sign of the tempo scale. Each function resizes the
// bitmap it is given and sets every pixel of it; the result depends on the
// arguments alone (no draws from the shared random generator, no state).
//
// Pictures meant to be drawn transparent come on a ground of one key
// colour that the bottom-left pixel carries, so a bitmap in the Auto
// transparent mode leaves the ground out. The key colour is never used
// inside the drawn shape.
//
// Window thread (the logo draws its name through the bitmap's canvas, and
// leaves that canvas's font and brush as it used them).
#pragma once

#include "platform/ui/raster/bitmap.h"
#include "platform/ui/raster/colour.h"

namespace corvane::controls {

// The ground of the shimmer frames, screw heads, logo and pi sign.
inline constexpr platform::TColor kArtworkKey = 0xFF00FF;

enum class KnobRing { Plain, Light, Dark };

// 45 x 45: a knob face (grey ring, green dished cap) centred at (21, 21), on
// white. White is the face's transparent colour, so no pixel inside the face
// is pure white. The disabled face is the same in grey.
void DrawKnobFace(platform::TBitmap& bitmap, KnobRing ring, bool disabled);

enum class LedFace { UpOff, UpOn, DownOff, DownOn, DisabledOff, DisabledOn };

// 24 x 34: one face of an LED push button, opaque (cap, lamp, grip lines).
void DrawLedFace(platform::TBitmap& bitmap, LedFace face);

// 6 x 6: the knob's position dot, white on a black ground; the knob draws
// it with the ground left out.
void DrawDot(platform::TBitmap& bitmap);

// 28 x 28: shimmer frame 0 to 3, a small highlight that moves round the
// knob's cap, on the key colour.
void DrawShimmer(platform::TBitmap& bitmap, int frame);

// width x height: the black recess behind push buttons, opaque, with a
// two-pixel bevelled rim (shadowed top and left, lit bottom and right).
// The editor shows only the left shownWidth columns (50 of a 76 x 40
// recess for the mode buttons, all of a 28 x 40 one), so the rim frames
// those columns; the columns beyond are plain black. shownWidth is kept to
// 1..width.
void DrawRecess(platform::TBitmap& bitmap, int width, int height, int shownWidth);

// 182 x 18: the black LCD strip behind the status text, opaque, with a thin
// dark-grey rim and a plain black interior. The editor stretches it to
// 145 x 17 (nearest pixel); the rim is one pixel thicker on the right and
// at the bottom, where that stretch drops a column and a row, so a one-pixel
// rim shows on every side at either size.
void DrawLcdStrip(platform::TBitmap& bitmap);

// 12 x 12: a round slotted screw head in steel grey, lit from the top left,
// on the key colour.
void DrawScrewHead(platform::TBitmap& bitmap);

// 147 x 37: the product logo, a mark of five sound bars (the middle one
// hollow: the centre taken out of the sound) and the word "Corvane" in
// bold white (Liberation Sans Bold, 26 px), both with a dark-grey
// (80, 80, 80) shadow one pixel right and down, on the key colour. It sits
// on the green panels; only white, the shadow and the key occur in it.
void DrawLogo(platform::TBitmap& bitmap);

// 10 x 9: a small pi in near-white (251, 251, 251) with a dark-grey
// (80, 80, 80) shadow one pixel right and down, on the key colour; it
// stands before the "/256" to "/4" legends of an 11-pixel knob scale, 8
// pixels tall like their digits, with its top row level with theirs (two
// rows below the top of the legend's text cell). The rightmost column is
// left clear as the gap before the legend.
void DrawPiSign(platform::TBitmap& bitmap);

}  // namespace corvane::controls
