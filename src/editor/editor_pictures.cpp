/*
 * Turns each picture role into a bitmap and composes the face plate. DrawPicture hands most roles
 * to the control artwork routines, but the FacePlate role copies the plate that FacePlate composes
 * once and keeps. The plate is made by building the layout in face-plate mode onto an off-screen
 * surface and copying the painted bitmap. Each composition uses a generator with a fixed seed and
 * the design font, so every plate comes out the same.
 */
#include "editor/editor_pictures.h"

#include <memory>

#include "controls/artwork.h"
#include "editor/layout_builder.h"
#include "platform/fp_mask.h"
#include "platform/random.h"
#include "platform/ui/widgets/surface.h"

namespace corvane::editor {

using controls::KnobRing;
using controls::LedFace;

void DrawPicture(Picture picture, platform::TBitmap& bitmap) {
  switch (picture) {
    // None yields an empty 0 x 0 bitmap, so an image row with no picture paints nothing.
    case Picture::None: bitmap.SetSize(0, 0); break;
    // Copies the kept plate and composes it first if no one has asked yet; the face-plate build
    // never reaches this case because it skips the FacePlate row.
    case Picture::FacePlate: bitmap.Assign(FacePlate()); break;
    case Picture::Logo: controls::DrawLogo(bitmap); break;
    case Picture::Screw: controls::DrawScrewHead(bitmap); break;
    case Picture::ModeButtonHole: controls::DrawRecess(bitmap, 76, 40, 50); break;
    case Picture::EngageHole: controls::DrawRecess(bitmap, 28, 40, 28); break;
    case Picture::LcdStrip: controls::DrawLcdStrip(bitmap); break;
    case Picture::PiSign: controls::DrawPiSign(bitmap); break;
    case Picture::InnerDot: controls::DrawDot(bitmap); break;
    case Picture::LedUpOff: controls::DrawLedFace(bitmap, LedFace::UpOff); break;
    case Picture::LedUpOn: controls::DrawLedFace(bitmap, LedFace::UpOn); break;
    case Picture::LedDownOff: controls::DrawLedFace(bitmap, LedFace::DownOff); break;
    case Picture::LedDownOn: controls::DrawLedFace(bitmap, LedFace::DownOn); break;
    case Picture::LedDisabledOff: controls::DrawLedFace(bitmap, LedFace::DisabledOff); break;
    case Picture::LedDisabledOn: controls::DrawLedFace(bitmap, LedFace::DisabledOn); break;
    case Picture::Shimmer1: controls::DrawShimmer(bitmap, 0); break;
    case Picture::Shimmer2: controls::DrawShimmer(bitmap, 1); break;
    case Picture::Shimmer3: controls::DrawShimmer(bitmap, 2); break;
    case Picture::Shimmer4: controls::DrawShimmer(bitmap, 3); break;
    case Picture::Knob: controls::DrawKnobFace(bitmap, KnobRing::Plain, false); break;
    case Picture::KnobDis: controls::DrawKnobFace(bitmap, KnobRing::Plain, true); break;
    case Picture::KnobLight: controls::DrawKnobFace(bitmap, KnobRing::Light, false); break;
    case Picture::KnobLightDis: controls::DrawKnobFace(bitmap, KnobRing::Light, true); break;
    case Picture::KnobDark: controls::DrawKnobFace(bitmap, KnobRing::Dark, false); break;
    case Picture::KnobDarkDis: controls::DrawKnobFace(bitmap, KnobRing::Dark, true); break;
  }
}

// The seed of the face plate's own generator: any fixed value gives a fixed
// texture; this one was picked for an even grain.
constexpr std::uint32_t kFacePlateSeed = 0;

void ComposeFacePlate(platform::TBitmap& out) {
  platform::ApplyFloatingPointMask();
  platform::TRandomGenerator generator(kFacePlateSeed);
  // No parent and the editor's full client size, so the plate is painted off screen; the surface
  // font is the one the phase-window knob inherits.
  platform::TSurface surface(nullptr, kEditorWidth, kEditorHeight);
  platform::TFont font;
  font.name = kDesignFace;
  font.height = kFontHeight;
  surface.SetFont(font);
  // The returned list is discarded: the components belong to the surface, and only the painted
  // bitmap is wanted.
  BuildLayout(surface, BuildPurpose::FacePlate, &generator);
  surface.Repaint();
  out.Assign(surface.Bitmap());
}

const platform::TBitmap& FacePlate() {
  // A function-local static is initialised once even when several threads ask first; the others
  // wait and then share this bitmap until the process ends.
  static const std::unique_ptr<platform::TBitmap> plate = [] {
    auto bitmap = std::make_unique<platform::TBitmap>();
    ComposeFacePlate(*bitmap);
    return bitmap;
  }();
  return *plate;
}

}  // namespace corvane::editor
