/*
 * Creates the editor's components from the layout table in two passes. The first pass creates each
 * row's control on the surface in list order, so later rows stack on top, and records it under its
 * name; the purpose decides which kinds are built and whether metal, panels and source images are
 * visible. The second pass looks controls up by name to bind each knob and LED button to the image
 * holders it draws from, which can sit later in the list than the control itself.
 */
#include "editor/layout_builder.h"

#include "controls/brushed_metal.h"
#include "controls/led_button.h"
#include "controls/painted_panel.h"
#include "controls/rubber_knob.h"
#include "editor/editor_pictures.h"
#include "params/parameters.h"
#include "platform/ui/widgets/bevel.h"
#include "platform/ui/widgets/image.h"
#include "platform/ui/widgets/label.h"

namespace corvane::editor {

using controls::TBrushedMetal;
using controls::TPaintedPanel;
using controls::TRubberKnob;
using controls::TRubberLEDButton;
using controls::TRubberLEDButtonState;
using platform::TBevel;
using platform::TGraphicControl;
using platform::TImage;
using platform::TLabel;
using platform::TSurface;

// Linear search in list order: with a repeated name the first component wins, and an absent name
// gives null, which Get's dynamic_cast passes on as null.
platform::TGraphicControl* TBuiltLayout::Find(std::string_view name) const {
  for (const auto& [n, control] : components) {
    if (n == name) return control;
  }
  return nullptr;
}

namespace {

// The image holder that carries a role's picture in the window.
const char* SourceName(Picture p) {
  // Only the six knob face roles map to a holder name.
  switch (p) {
    case Picture::Knob: return "iKnob";
    case Picture::KnobDis: return "iKnobDis";
    case Picture::KnobLight: return "iKnobLight";
    case Picture::KnobLightDis: return "iKnobLightDis";
    case Picture::KnobDark: return "iKnobDark";
    case Picture::KnobDarkDis: return "iKnobDarkDis";
    default: return "";
  }
}

// Same face and height as the surface font ComposeFacePlate sets, so captions match whether or not
// they take their parent's font.
platform::TFont CaptionFont(platform::TColor colour, bool bold) {
  platform::TFont font;
  font.name = kDesignFace;
  font.height = kFontHeight;
  font.color = colour;
  font.bold = bold;
  return font;
}

TLabel* MakeLabel(TSurface& surface, const TLayoutRow& row, int dx, int dy,
                  platform::TColor colour) {
  auto* label = new TLabel(&surface);
  // Auto-size stays off while bounds, alignment, font and caption are applied, and the row's own
  // setting comes last, so any auto-sizing starts from the complete label.
  label->SetAutoSize(false);
  label->SetBounds(row.left + dx, row.top + dy, row.width, row.height);
  label->SetAlignment(row.alignment);
  label->SetTransparent(true);
  label->SetFont(CaptionFont(colour, row.bold));
  label->SetCaption(row.caption);
  label->SetAutoSize(row.autoSize);
  label->SetParent(&surface);
  return label;
}

void ConfigureKnob(TRubberKnob& knob, const TLayoutRow& row) {
  // Every setting goes in between BeginLoading and EndLoading: range 0 to 1, the shared look from
  // kKnobStyle, and ticks, nudge and legends from the row.
  knob.BeginLoading();
  knob.SetBounds(row.left, row.top, row.width, row.height);
  knob.SetMin(0.0f);
  knob.SetMax(1.0f);
  knob.SetDiameter(kKnobStyle.diameter);
  knob.SetTextRadius(kKnobStyle.textRadius);
  knob.SetTickRadius(kKnobStyle.tickRadius);
  knob.SetDotRadius(kKnobStyle.dotRadius);
  knob.SetWedge(kKnobStyle.wedge);
  knob.SetAngleOffset(0.0f);
  knob.SetQuantise(false);
  knob.SetColour(kKnobStyle.colour);
  knob.SetHilight(kKnobStyle.hilight);
  knob.SetShadow(kKnobStyle.shadow);
  knob.SetDoHilight(kKnobStyle.doHilight);
  knob.SetDoShadow(kKnobStyle.doShadow);
  knob.SetTransColour(kKnobStyle.transColour);
  knob.SetTicks(row.ticks);
  knob.SetBotLabNudge(row.botLabNudge);
  platform::TStringList legends;
  // Unset legend slots are skipped, so a row with three legends gives a list of three, not five
  // with gaps.
  for (const char* text : row.legends) {
    if (text != nullptr) legends.Add(text);
  }
  knob.SetLabels(&legends);
  // The phase-window knob takes the window's font, which is the same face
  // and size; the others carry their own.
  if (row.parameter == kParamPhaseWindow) {
    knob.SetParentFont(true);
  } else {
    knob.SetFont(CaptionFont(platform::kBlack, false));
  }
  knob.EndLoading();
}

}  // namespace

TBuiltLayout BuildLayout(TSurface& surface, BuildPurpose purpose,
                         platform::TRandomGenerator* generator) {
  const bool window = purpose == BuildPurpose::Window;
  TBuiltLayout built;
  auto add = [&](const char* name, TGraphicControl* control) {
    built.components.emplace_back(name, control);
  };

  for (const TLayoutRow& row : EditorLayout()) {
    switch (row.kind) {
      case Kind::BrushedMetal: {
        auto* metal = new TBrushedMetal(&surface);
        metal->SetBounds(row.left, row.top, row.width, row.height);
        metal->SetLight(kSurfaceStyle.light);
        metal->SetMedLight(kSurfaceStyle.medLight);
        metal->SetMedDark(kSurfaceStyle.medDark);
        metal->SetDark(kSurfaceStyle.dark);
        metal->SetShading(kSurfaceStyle.shading);
        metal->SetQuantise(kSurfaceStyle.quantise);
        metal->SetGenerator(generator);
        // Metal and panels are shown only when building the face plate; in the window they stay
        // hidden, since the plate already contains them.
        metal->SetVisible(!window);
        metal->SetParent(&surface);
        add(row.name, metal);
        break;
      }
      case Kind::Panel: {
        auto* panel = new TPaintedPanel(&surface);
        panel->SetBounds(row.left, row.top, row.width, row.height);
        panel->SetFill1(kSurfaceStyle.fill1);
        panel->SetFill2(kSurfaceStyle.fill2);
        panel->SetBorder1(kSurfaceStyle.border1);
        panel->SetBorder2(kSurfaceStyle.border2);
        panel->SetRounding(kSurfaceStyle.rounding);
        panel->SetTexture(kSurfaceStyle.texture);
        panel->SetShadeInParent(true);
        panel->SetGenerator(generator);
        panel->SetVisible(!window);
        panel->SetParent(&surface);
        add(row.name, panel);
        break;
      }
      case Kind::Image: {
        // The plate cannot contain itself: building this image here would call FacePlate from
        // inside FacePlate's own first composition.
        if (!window && row.picture == Picture::FacePlate) break;
        auto* image = new TImage(&surface);
        image->SetBounds(row.left, row.top, row.width, row.height);
        DrawPicture(row.picture, image->Picture());
        image->SetTransparent(row.transparent);
        image->SetStretch(row.stretch);
        // Source images are created in both builds but hidden; knobs and buttons draw from them,
        // and the second pass binds them by name.
        image->SetVisible(row.role != Role::Source);
        image->SetParent(&surface);
        add(row.name, image);
        break;
      }
      case Kind::Bevel: {
        auto* bevel = new TBevel(&surface);
        bevel->SetBounds(row.left, row.top, row.width, row.height);
        bevel->SetShape(platform::TBevelShape::LeftLine);
        bevel->SetParent(&surface);
        add(row.name, bevel);
        break;
      }
      case Kind::LabelPair: {
        // The live captions change with the values: the face plate leaves
        // their place to them.
        if (!window && row.role == Role::Live) break;
        // The grey shadow label goes in first, one pixel down and shadowDx to the right, so the
        // main label added next stacks above it.
        add(row.shadowName, MakeLabel(surface, row, row.shadowDx, 1, kShadowGrey));
        add(row.name, MakeLabel(surface, row, 0, 0, row.colour));
        break;
      }
      case Kind::Label: {
        // Read-outs exist only in the window.
        if (!window) break;
        add(row.name, MakeLabel(surface, row, 0, 0, row.colour));
        break;
      }
      case Kind::LedButton: {
        // LED buttons exist only in the window.
        if (!window) break;
        auto* button = new TRubberLEDButton(&surface);
        button->SetBounds(row.left, row.top, row.width, row.height);
        button->SetQuickChange(true);
        button->SetParent(&surface);
        add(row.name, button);
        break;
      }
      case Kind::Knob: {
        // Knobs are built in both modes; the face plate keeps their ticks and scale legends.
        auto* knob = new TRubberKnob(&surface);
        ConfigureKnob(*knob, row);
        knob->SetParent(&surface);
        add(row.name, knob);
        break;
      }
    }
  }

  // References to pictures further down the list are bound once every
  // component exists.
  for (const TLayoutRow& row : EditorLayout()) {
    if (row.kind == Kind::Knob) {
      auto* knob = built.Get<TRubberKnob>(row.name);
      knob->SetMainImage(built.Get<TImage>(SourceName(row.face)));
      knob->SetDisabledImage(built.Get<TImage>(SourceName(row.disabledFace)));
      // The dot and shimmer images are bound only in the window; the face plate build does not
      // bind them.
      if (window) {
        knob->SetDotImage(built.Get<TImage>("InnerDot"));
        knob->SetShimmer1(built.Get<TImage>("IShimmer1"));
        knob->SetShimmer2(built.Get<TImage>("IShimmer2"));
        knob->SetShimmer3(built.Get<TImage>("IShimmer3"));
        knob->SetShimmer4(built.Get<TImage>("IShimmer4"));
      }
    } else if (row.kind == Kind::LedButton && window) {
      // Each button starts in the up, off state.
      auto* button = built.Get<TRubberLEDButton>(row.name);
      button->SetUpOff(built.Get<TImage>("iUpOff"));
      button->SetDownOff(built.Get<TImage>("iDownOff"));
      button->SetUpOn(built.Get<TImage>("iUpOn"));
      button->SetDownOn(built.Get<TImage>("iDownOn"));
      button->SetDisabledOff(built.Get<TImage>("iDisabledOff"));
      button->SetDisabledOn(built.Get<TImage>("iDisabledOn"));
      button->SetButtonState(TRubberLEDButtonState::rlbUpOff);
    }
  }
  // The list holds raw pointers to controls the surface owns, so they stay usable only as long as
  // that surface.
  return built;
}

}  // namespace corvane::editor
