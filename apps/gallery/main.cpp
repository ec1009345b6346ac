// corvane-gallery: renders each skinned control in a few states to PNG
// files, for people to look at. Usage: corvane-gallery [DIR] [--zoom N]
// (DIR defaults to "gallery"; with a zoom the files are enlarged N times).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "artwork.h"
#include "controls/brushed_metal.h"
#include "controls/led_button.h"
#include "controls/painted_panel.h"
#include "controls/rubber_knob.h"
#include "platform/random.h"
#include "platform/ui/image.h"
#include "platform/ui/png_file.h"
#include "platform/ui/surface.h"

namespace {

using namespace corvane;
using platform::TBitmap;
using platform::TImage;
using platform::TSurface;

int gZoom = 1;
std::filesystem::path gDir = "gallery";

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

Faces MakeFaces(TSurface& owner) {
  Faces f;
  auto face = [&](gallery::KnobRing ring, bool disabled) {
    TImage* image = Holder(owner);
    gallery::DrawKnobFace(image->Picture(), ring, disabled);
    image->SetBounds(0, 0, 45, 45);
    image->SetTransparent(true);
    return image;
  };
  f.knob = face(gallery::KnobRing::Plain, false);
  f.knobDis = face(gallery::KnobRing::Plain, true);
  f.knobLight = face(gallery::KnobRing::Light, false);
  f.knobLightDis = face(gallery::KnobRing::Light, true);
  f.knobDark = face(gallery::KnobRing::Dark, false);
  f.knobDarkDis = face(gallery::KnobRing::Dark, true);
  f.dot = Holder(owner);
  gallery::DrawDot(f.dot->Picture());
  f.dot->SetBounds(0, 0, 6, 6);
  for (int k = 0; k < 4; ++k) {
    f.shimmer[k] = Holder(owner);
    gallery::DrawShimmer(f.shimmer[k]->Picture(), k);
    f.shimmer[k]->SetBounds(0, 0, 28, 28);
    f.shimmer[k]->SetTransparent(true);
  }
  return f;
}

controls::TRubberKnob* MakeKnob(TSurface& surface, const Faces& f, int left, int top,
                                const std::vector<std::string>& labels, int ticks, TImage* main, TImage* dis) {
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
  const float values[4] = {0.0f, 0.5f, 1.0f, 0.5f};
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 4; ++c) {
      auto* knob = MakeKnob(surface, f, 5 + 100 * c, 5 + 92 * r, rows[r].labels, rows[r].ticks, rows[r].main,
                            rows[r].dis);
      knob->SetBotLabNudge(rows[r].nudge);
      knob->SetValue(values[c]);
      if (c == 3) knob->SetEnabled(false);
    }
  }
  surface.Repaint();
  surface.Update();
  return Save(surface, "knobs.png");
}

bool KnobScales() {
  // The other scales of the editor: eleven ticks, an "Off" end, short legends.
  TSurface surface(nullptr, 3 * 100 + 10, 92 + 10);
  surface.SetColor(0x007A00);
  const Faces f = MakeFaces(surface);
  auto* a = MakeKnob(surface, f, 5, 5, {"0%", "25", "50%"}, 11, f.knob, f.knobDis);
  a->SetValue(0.25f);
  auto* b = MakeKnob(surface, f, 105, 5, {"2KHz", "4K", "8K", "16K", "Off"}, 9, f.knobLight, f.knobLightDis);
  b->SetValue(0.75f);
  auto* c = MakeKnob(surface, f, 205, 5, {"C2", "C3", "C4", "C5"}, 7, f.knob, f.knobDis);
  c->SetShowTicks("  ");
  c->SetValue(0.9f);
  surface.Repaint();
  surface.Update();
  return Save(surface, "knob_scales.png");
}

bool LedButtons() {
  TSurface surface(nullptr, 6 * 30 + 6, 44);
  surface.SetColor(0x007A00);
  TImage* faces[6] = {};
  const gallery::LedFace kinds[6] = {gallery::LedFace::UpOff,   gallery::LedFace::DownOff,
                                     gallery::LedFace::UpOn,    gallery::LedFace::DownOn,
                                     gallery::LedFace::DisabledOff, gallery::LedFace::DisabledOn};
  for (int i = 0; i < 6; ++i) {
    faces[i] = Holder(surface);
    gallery::DrawLedFace(faces[i]->Picture(), kinds[i]);
  }
  using S = controls::TRubberLEDButtonState;
  const S states[6] = {S::rlbUpOff, S::rlbDownOff, S::rlbUpOn, S::rlbDownOn, S::rlbUpOff, S::rlbUpOn};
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

bool Metal() {
  TSurface surface(nullptr, 320, 120);
  auto* metal = new controls::TBrushedMetal(&surface);
  metal->SetParent(&surface);
  metal->SetBounds(0, 0, 320, 120);
  surface.Repaint();
  return Save(surface, "brushed_metal.png");
}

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

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--zoom" && i + 1 < argc) {
      gZoom = std::atoi(argv[++i]);
      if (gZoom < 1 || gZoom > 16) {
        std::fprintf(stderr, "--zoom takes 1 to 16\n");
        return 2;
      }
    } else if (arg == "-h" || arg == "--help") {
      std::printf("usage: corvane-gallery [DIR] [--zoom N]\n");
      return 0;
    } else {
      gDir = arg;
    }
  }
  std::error_code ec;
  std::filesystem::create_directories(gDir, ec);
  platform::SetRandomState(0);
  bool ok = true;
  ok = Knobs() && ok;
  ok = KnobScales() && ok;
  ok = LedButtons() && ok;
  ok = Metal() && ok;
  ok = Panels() && ok;
  return ok ? 0 : 1;
}
