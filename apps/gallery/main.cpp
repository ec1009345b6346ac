// corvane-gallery: renders each skinned control in a few states, the
// editor's artwork and the whole editor window to PNG files, for people to
// look at. Usage: corvane-gallery [DIR] [--zoom N]
// (DIR defaults to "gallery"; with a zoom the files are enlarged N times).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "controls/artwork.h"
#include "controls/brushed_metal.h"
#include "controls/led_button.h"
#include "controls/painted_panel.h"
#include "controls/rubber_knob.h"
#include "editor/corvane_edit_form.h"
#include "params/parameters.h"
#include "platform/random.h"
#include "platform/ui/raster/canvas.h"
#include "platform/ui/widgets/image.h"
#include "platform/ui/raster/png_file.h"
#include "platform/ui/widgets/surface.h"

namespace {

using namespace corvane;
using platform::TBitmap;
using platform::TColor;
using platform::TImage;
using platform::TSurface;

// Enlargement factor for every saved file, 1 to 16, set once from the command line.
int gZoom = 1;
std::filesystem::path gDir = "gallery";

// Enlarges by pixel repetition. With a zoom of 3, output column 7 takes source column 7 / 3 = 2.
// Prints the path on success; reports the failure and returns false if the PNG cannot be written.
bool Save(TSurface& surface, const std::string& name) {
  surface.Update();
  const TBitmap& src = surface.Bitmap();
  TBitmap zoomed(src.Width() * gZoom, src.Height() * gZoom);
  for (int y = 0; y < zoomed.Height(); ++y) {
    for (int x = 0; x < zoomed.Width(); ++x) zoomed.SetPixel(x, y, src.Pixel(x / gZoom, y / gZoom));
  }
  const std::string path = (gDir / name).string();
  if (!platform::SavePng(zoomed, path)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("%s\n", path.c_str());
  return true;
}

// Hidden image holders below the visible area, as the editor keeps them.
TImage* Holder(TSurface& owner) {
  auto* image = new TImage(&owner);
  image->SetVisible(false);
  return image;
}

struct Faces {
  TImage* knob = nullptr;
  TImage* knobDis = nullptr;
  TImage* knobLight = nullptr;
  TImage* knobLightDis = nullptr;
  TImage* knobDark = nullptr;
  TImage* knobDarkDis = nullptr;
  TImage* dot = nullptr;
  TImage* shimmer[4] = {};
};

// Makes the six knob faces (three rings, each enabled and disabled), the dot and four shimmer
// frames. All are drawn at once, before any knob refers to them. The dot is the only one not made
// transparent.
Faces MakeFaces(TSurface& owner) {
  Faces f;
  auto face = [&](controls::KnobRing ring, bool disabled) {
    TImage* image = Holder(owner);
    controls::DrawKnobFace(image->Picture(), ring, disabled);
    image->SetBounds(0, 0, 45, 45);
    image->SetTransparent(true);
    return image;
  };
  f.knob = face(controls::KnobRing::Plain, false);
  f.knobDis = face(controls::KnobRing::Plain, true);
  f.knobLight = face(controls::KnobRing::Light, false);
  f.knobLightDis = face(controls::KnobRing::Light, true);
  f.knobDark = face(controls::KnobRing::Dark, false);
  f.knobDarkDis = face(controls::KnobRing::Dark, true);
  f.dot = Holder(owner);
  controls::DrawDot(f.dot->Picture());
  f.dot->SetBounds(0, 0, 6, 6);
  for (int k = 0; k < 4; ++k) {
    f.shimmer[k] = Holder(owner);
    controls::DrawShimmer(f.shimmer[k]->Picture(), k);
    f.shimmer[k]->SetBounds(0, 0, 28, 28);
    f.shimmer[k]->SetTransparent(true);
  }
  return f;
}

// Builds one 94 x 84 knob with the shared faces and fixed geometry: a 42-pixel face, legends at
// radius 33, ticks at 24 and the dot at 9. The shimmer frames go to slots 1 to 4.
controls::TRubberKnob* MakeKnob(TSurface& surface, const Faces& f, int left, int top,
                                const std::vector<std::string>& labels, int ticks, TImage* main,
                                TImage* dis) {
  auto* knob = new controls::TRubberKnob(&surface);
  knob->SetParent(&surface);
  knob->SetBounds(left, top, 94, 84);
  platform::TFont font;
  font.name = "MS Sans Serif";
  font.height = -11;
  knob->SetFont(font);
  knob->SetMainImage(main);
  knob->SetDisabledImage(dis);
  knob->SetDotImage(f.dot);
  for (int k = 0; k < 4; ++k) knob->SetShimmer(k + 1, f.shimmer[k]);
  knob->SetDiameter(42);
  knob->SetTextRadius(33);
  knob->SetTickRadius(24);
  knob->SetDotRadius(9);
  knob->SetTicks(ticks);
  knob->SetColour(0xFBFBFB);
  knob->SetHilight(0xF8F0F8);
  knob->SetShadow(0x505050);
  knob->SetDoHilight(false);
  knob->SetDoShadow(true);
  platform::TStringList list;
  for (const auto& s : labels) list.Add(s);
  knob->SetLabels(&list);
  return knob;
}

// A grid of two rows and four columns, on 100 x 92 cells inside a 5-pixel margin, hence the 410 x
// 194 surface. Columns show the values 0, 0.5 and 1, then 0.5 again disabled.
bool Knobs() {
  TSurface surface(nullptr, 4 * 100 + 10, 2 * 92 + 10);
  surface.SetColor(0x007A00);
  const Faces f = MakeFaces(surface);
  struct Row {
    std::vector<std::string> labels;
    int ticks;
    TImage* main;
    TImage* dis;
    float nudge;
  };
  const Row rows[2] = {
      {{"50 Hz", "100", "200", "400", "800 Hz"}, 9, f.knobLight, f.knobLightDis, 0},
      {{"-20db", "0db", "+20db"}, 9, f.knobDark, f.knobDarkDis, 0.12f},
  };
  // The fourth value repeats the middle one, so the disabled face can be compared with the enabled
  // one at the same setting.
  const float values[4] = {0.0f, 0.5f, 1.0f, 0.5f};
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 4; ++c) {
      auto* knob = MakeKnob(surface, f, 5 + 100 * c, 5 + 92 * r, rows[r].labels, rows[r].ticks,
                            rows[r].main, rows[r].dis);
      knob->SetBotLabNudge(rows[r].nudge);
      knob->SetValue(values[c]);
      if (c == 3) knob->SetEnabled(false);
    }
  }
  surface.Repaint();
  surface.Update();
  return Save(surface, "knobs.png");
}

// Three knobs side by side on one row. The values 0.25, 0.75 and 0.9 put the pointer between
// legends.
bool KnobScales() {
  // The other scales of the editor: eleven ticks, an "Off" end, short legends.
  TSurface surface(nullptr, 3 * 100 + 10, 92 + 10);
  surface.SetColor(0x007A00);
  const Faces f = MakeFaces(surface);
  auto* a = MakeKnob(surface, f, 5, 5, {"0%", "25", "50%"}, 11, f.knob, f.knobDis);
  a->SetValue(0.25f);
  auto* b = MakeKnob(surface, f, 105, 5, {"2KHz", "4K", "8K", "16K", "Off"}, 9, f.knobLight,
                     f.knobLightDis);
  b->SetValue(0.75f);
  auto* c = MakeKnob(surface, f, 205, 5, {"C2", "C3", "C4", "C5"}, 7, f.knob, f.knobDis);
  c->SetShowTicks("  ");
  c->SetValue(0.9f);
  surface.Repaint();
  surface.Update();
  return Save(surface, "knob_scales.png");
}

// Every button gets all six faces, drawn once and shared, and only its state differs. The last two
// are disabled, one off and one on.
bool LedButtons() {
  TSurface surface(nullptr, 6 * 30 + 6, 44);
  surface.SetColor(0x007A00);
  TImage* faces[6] = {};
  const controls::LedFace kinds[6] = {
      controls::LedFace::UpOff,  controls::LedFace::DownOff,     controls::LedFace::UpOn,
      controls::LedFace::DownOn, controls::LedFace::DisabledOff, controls::LedFace::DisabledOn};
  for (int i = 0; i < 6; ++i) {
    faces[i] = Holder(surface);
    controls::DrawLedFace(faces[i]->Picture(), kinds[i]);
  }
  using S = controls::TRubberLEDButtonState;
  const S states[6] = {S::rlbUpOff,  S::rlbDownOff, S::rlbUpOn,
                       S::rlbDownOn, S::rlbUpOff,   S::rlbUpOn};
  for (int i = 0; i < 6; ++i) {
    auto* button = new controls::TRubberLEDButton(&surface);
    button->SetParent(&surface);
    button->SetBounds(6 + 30 * i, 5, 24, 34);
    button->SetUpOff(faces[0]);
    button->SetDownOff(faces[1]);
    button->SetUpOn(faces[2]);
    button->SetDownOn(faces[3]);
    button->SetDisabledOff(faces[4]);
    button->SetDisabledOn(faces[5]);
    button->SetButtonState(states[i]);
    if (i >= 4) button->SetEnabled(false);
  }
  surface.Repaint();
  return Save(surface, "led_buttons.png");
}

// One control filling the whole surface, saved without a ground colour of its own.
bool Metal() {
  TSurface surface(nullptr, 320, 120);
  auto* metal = new controls::TBrushedMetal(&surface);
  metal->SetParent(&surface);
  metal->SetBounds(0, 0, 320, 120);
  surface.Repaint();
  return Save(surface, "brushed_metal.png");
}

// Two identical panels side by side at x = 10 and x = 170, on a light grey ground.
bool Panels() {
  TSurface surface(nullptr, 330, 130);
  surface.SetColor(0xE3E3E3);
  const int lefts[2] = {10, 170};
  for (int left : lefts) {
    auto* panel = new controls::TPaintedPanel(&surface);
    panel->SetParent(&surface);
    panel->SetBounds(left, 10, 150, 110);
    panel->SetFill1(0x00B300);
    panel->SetFill2(0x006C00);
    panel->SetBorder1(0x808080);
    panel->SetBorder2(0xE0E0E0);
    panel->SetShadeInParent(true);
  }
  surface.Repaint();
  return Save(surface, "panels.png");
}

// An image control at (left, top) showing a picture drawn by draw(bitmap),
// transparent in its bottom-left colour when asked.
template <typename Draw>
TImage* Piece(TSurface& surface, int left, int top, bool transparent, Draw&& draw) {
  auto* image = new TImage(&surface);
  image->SetParent(&surface);
  draw(image->Picture());
  image->SetBounds(left, top, image->Picture().Width(), image->Picture().Height());
  image->SetTransparent(transparent);
  return image;
}

// A legend as the knob scales draw it: near-white with a shadow.
void Legend(TBitmap& bitmap, int x, int y, const std::string& text) {
  platform::TCanvas& canvas = bitmap.Canvas();
  canvas.Brush().style = platform::TBrushStyle::Clear;
  canvas.Font().name = "MS Sans Serif";
  canvas.Font().height = -11;
  canvas.Font().color = 0x505050;
  canvas.TextOut(x + 1, y + 1, text);
  canvas.Font().color = 0xFBFBFB;
  canvas.TextOut(x, y, text);
}

// Every generated picture on a mid-green ground, some also as the editor
// uses them: LED buttons in their recesses, the LCD strip stretched with
// text over it, the pi sign before the tempo legends, the logo on the
// lightest and darkest panel greens.
bool Artwork() {
  // Rows sit at y = 6, 60, 112, 140 and 170, on a 480 x 226 surface.
  TSurface surface(nullptr, 480, 226);
  surface.SetColor(0x009000);
  auto key = [](TBitmap& b, int w, int h) {
    b.SetSize(w, h);
    b.Fill(controls::kArtworkKey);
  };
  // Knob faces (plain, light, dark; each enabled and disabled), the dot and
  // the shimmer frames.
  const controls::KnobRing rings[3] = {controls::KnobRing::Plain, controls::KnobRing::Light,
                                       controls::KnobRing::Dark};
  // i / 2 picks the ring and i % 2 the disabled face. Pieces 0 to 5 are plain, plain disabled,
  // light, light disabled, dark, dark disabled, 50 pixels apart.
  for (int i = 0; i < 6; ++i) {
    Piece(surface, 6 + 50 * i, 6, true,
          [&](TBitmap& b) { controls::DrawKnobFace(b, rings[i / 2], i % 2 == 1); });
  }
  Piece(surface, 308, 6, false, [](TBitmap& b) { controls::DrawDot(b); });
  for (int k = 0; k < 4; ++k) {
    Piece(surface, 322 + 32 * k, 6, true, [&](TBitmap& b) { controls::DrawShimmer(b, k); });
  }
  // LED faces in their recesses, a mode-button recess (50 of 76 columns
  // shown), an empty recess, screw heads.
  const controls::LedFace faces[6] = {
      controls::LedFace::UpOff,  controls::LedFace::DownOff,     controls::LedFace::UpOn,
      controls::LedFace::DownOn, controls::LedFace::DisabledOff, controls::LedFace::DisabledOn};
  constexpr int kRowB = 60;
  for (int i = 0; i < 6; ++i) {
    Piece(surface, 6 + 34 * i, kRowB, false,
          [](TBitmap& b) { controls::DrawRecess(b, 28, 40, 28); });
    // Two pixels right of and three pixels below its recess.
    Piece(surface, 8 + 34 * i, kRowB + 3, false,
          [&](TBitmap& b) { controls::DrawLedFace(b, faces[i]); });
  }
  Piece(surface, 212, kRowB, false, [](TBitmap& b) {
    controls::DrawRecess(b, 76, 40, 50);
  })->SetBounds(212, kRowB, 50, 40);
  Piece(surface, 270, kRowB, false, [](TBitmap& b) { controls::DrawRecess(b, 28, 40, 28); });
  for (int i = 0; i < 4; ++i) {
    Piece(surface, 310 + 20 * i, kRowB + 14, true, [](TBitmap& b) { controls::DrawScrewHead(b); });
  }
  // The LCD strip as drawn, and stretched to the editor's 145 x 17 with
  // text over it.
  constexpr int kRowC = 112;
  Piece(surface, 6, kRowC, false, [](TBitmap& b) { controls::DrawLcdStrip(b); });
  Piece(surface, 200, kRowC, false, [](TBitmap& b) {
    TBitmap strip;
    controls::DrawLcdStrip(strip);
    b.SetSize(145, 17);
    b.Canvas().StretchDraw({0, 0, 145, 17}, strip);
    b.Canvas().Brush().style = platform::TBrushStyle::Clear;
    b.Canvas().Font().height = -11;
    b.Canvas().Font().color = 0x00FF00;
    const std::string text = "Vocals removed";
    // Centred across the 145 pixels: a 75-pixel text starts at (145 - 75) / 2 = 35.
    b.Canvas().TextOut((145 - b.Canvas().TextWidth(text)) / 2, 2, text);
  });
  // The pi sign before the tempo legends.
  constexpr int kRowD = 140;
  const char* legends[4] = {"/256", "/64", "/16", "/4"};
  for (int i = 0; i < 4; ++i) {
    const int x = 6 + 44 * i;
    Piece(surface, x, kRowD + 2, true, [](TBitmap& b) { controls::DrawPiSign(b); });
    Piece(surface, x + 10, kRowD, true, [&](TBitmap& b) {
      // The ground is the artwork key colour, so the transparent legend shows only its two text
      // layers.
      key(b, 34, 14);
      Legend(b, 0, 0, legends[i]);
    });
  }
  // The logo on the ground, then on the lightest and darkest panel greens.
  constexpr int kRowE = 170;
  Piece(surface, 6, kRowE + 6, true, [](TBitmap& b) { controls::DrawLogo(b); });
  // The same two greens as the panels' fills in Panels.
  const TColor greens[2] = {0x00B300, 0x006C00};
  for (int i = 0; i < 2; ++i) {
    const int left = 164 + 157 * i;
    Piece(surface, left, kRowE, false, [&](TBitmap& b) {
      b.SetSize(155, 49);
      b.Fill(greens[i]);
    });
    Piece(surface, left + 4, kRowE + 6, true, [](TBitmap& b) { controls::DrawLogo(b); });
  }
  return Save(surface, "artwork.png");
}

// The whole editor window: at the defaults, and in Isolate mode with the
// lifter engaged and the FFT panel disengaged.
bool Editor() {
  editor::TCorvaneEditForm defaults;
  bool ok = Save(defaults, "editor.png");
  editor::TCorvaneEditForm isolate;
  isolate.PushParameter(kParamMode, 1.0f);
  isolate.PushParameter(kParamEnableLifter, 1.0f);
  isolate.PushParameter(kParamEnableCentre, 0.0f);
  // Save is called before && ok, so the second picture is written even if the first failed.
  ok = Save(isolate, "editor_isolate_lifter.png") && ok;
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--zoom" && i + 1 < argc) {
      // atoi gives 0 for text that is not a number, so such a value is rejected by the range check
      // below.
      gZoom = std::atoi(argv[++i]);
      if (gZoom < 1 || gZoom > 16) {
        std::fprintf(stderr, "--zoom takes 1 to 16\n");
        return 2;
      }
    } else if (arg == "-h" || arg == "--help") {
      std::printf("usage: corvane-gallery [DIR] [--zoom N]\n");
      return 0;
    } else {
      // Any other argument is taken as the output folder; the last one given wins.
      gDir = arg;
    }
  }
  std::error_code ec;
  // A failure here is not reported by itself; each Save reports the files it cannot write.
  std::filesystem::create_directories(gDir, ec);
  // Sets the random state before anything is drawn, so whatever draws from it gives the same
  // pictures on every run.
  platform::SetRandomState(0);
  bool ok = true;
  // Each group is called before && ok, so every group runs even after an earlier failure. The exit
  // status is 1 if any group failed.
  ok = Knobs() && ok;
  ok = KnobScales() && ok;
  ok = LedButtons() && ok;
  ok = Metal() && ok;
  ok = Panels() && ok;
  ok = Artwork() && ok;
  ok = Editor() && ok;
  return ok ? 0 : 1;
}
