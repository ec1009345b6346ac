/*
 * Holds the editor's whole layout as one constant table of rows. Each row gives a component's
 * name, kind, role, position and size, plus fields for its kind. Small constexpr builders fill in
 * the repeated shapes (label pairs, images, panels, LED buttons and knobs), so each row states
 * only what differs. EditorLayout hands out the table in order for the form to walk, and
 * FindLayoutRow looks up a row by its own name or by its shadow's name. The edit form keeps only
 * labels whose row is Live visible. The Source images sit below the form's 289-pixel height, off
 * screen.
 */
#include "editor/edit_form_layout.h"

#include <cstring>

#include "params/parameters.h"

namespace corvane::editor {

namespace {

using platform::TAlignment;
// Short aliases that keep each row of the table on one or two lines.
constexpr TAlignment kLeft = TAlignment::LeftJustify;
constexpr TAlignment kRight = TAlignment::RightJustify;
constexpr TAlignment kCentre = TAlignment::Center;
constexpr Role kLive = Role::Live;
constexpr Role kDecoration = Role::Decoration;
constexpr Role kSource = Role::Source;

// A caption pair: shadow 1 pixel right of and below the main label.
constexpr TLayoutRow Caption(const char* name, const char* shadow, const char* text, int left,
                             int top, int width, bool bold, Role role = kDecoration,
                             TAlignment align = kLeft, bool autoSize = true, int shadowDx = 1) {
  // The height is always 13. shadowDx defaults to 1; labGain passes 0, which removes the
  // horizontal offset of its shadow.
  return {.name = name,
          .kind = Kind::LabelPair,
          .role = role,
          .left = left,
          .top = top,
          .width = width,
          .height = 13,
          .shadowName = shadow,
          .shadowDx = shadowDx,
          .caption = text,
          .alignment = align,
          .autoSize = autoSize,
          .bold = bold};
}

constexpr TLayoutRow Image(const char* name, Role role, int left, int top, int width, int height,
                           Picture picture, bool transparent = false, bool stretch = false) {
  // Images are opaque and unstretched unless the row says otherwise. The logo, screws and pi signs
  // are marked transparent.
  return {.name = name,
          .kind = Kind::Image,
          .role = role,
          .left = left,
          .top = top,
          .width = width,
          .height = height,
          .picture = picture,
          .transparent = transparent,
          .stretch = stretch};
}

constexpr TLayoutRow Panel(const char* name, int left, int top, int width, int height) {
  // Panels are always Decoration and carry nothing beyond position and size.
  return {.name = name,
          .kind = Kind::Panel,
          .role = kDecoration,
          .left = left,
          .top = top,
          .width = width,
          .height = height};
}

constexpr TLayoutRow Button(const char* name, int left, int top, std::int32_t parameter) {
  // Every LED button is Live and 24 x 34, the same size as the six LED source images. The two mode
  // buttons share kParamMode, so a parameter can map to more than one row.
  return {.name = name,
          .kind = Kind::LedButton,
          .role = kLive,
          .left = left,
          .top = top,
          .width = 24,
          .height = 34,
          .parameter = parameter};
}

constexpr TLayoutRow Knob(const char* name, int left, int top, std::int32_t parameter, Picture face,
                          Picture disabledFace, int ticks, std::array<const char*, 5> legends,
                          float botLabNudge = 0.0f) {
  // Every knob is Live and 94 x 84. face and disabledFace pick the pictures used when the knob is
  // enabled and disabled, and ticks gives the tick count. legends holds up to five texts; unused
  // slots stay null.
  return {.name = name,
          .kind = Kind::Knob,
          .role = kLive,
          .left = left,
          .top = top,
          .width = 94,
          .height = 84,
          .parameter = parameter,
          .face = face,
          .disabledFace = disabledFace,
          .ticks = ticks,
          .legends = legends,
          .botLabNudge = botLabNudge};
}

// The top panel's own line, right-aligned where a maker's address would
// stand; the notice above it stays empty.
constexpr const char* kProductLine = "Corvane - centre-channel vocal remover";

// Three shapes for the two profile knobs. The last two of the five slots are null.
constexpr std::array<const char*, 5> kProfileShapes = {"/ \\", "| |", "\\ /"};
// Two legends for the three node knobs; the second is a single space, not an empty string.
constexpr std::array<const char*, 5> kNodeLegends = {"0db", " "};

// Rows in the order EditorLayout returns them. BrushedMetal starts at -2 and is 787 wide, so it
// overhangs the 783-wide face plate by 2 on each side. The labLCDRange caption is replaced by the
// form's read-out at creation. The node legends are Live and not auto-sized, so their captions can
// change with the mode while keeping a width of 44. The Source images at top 296 and 297 lie below
// the form; the LED ones are stretched to 24 x 34.
constexpr TLayoutRow kRows[] = {
    {.name = "BrushedMetal",
     .kind = Kind::BrushedMetal,
     .role = kDecoration,
     .left = -2,
     .top = -1,
     .width = 787,
     .height = 289},
    Image("IFacePlate", kLive, 0, 0, 783, 289, Picture::FacePlate),
    Panel("panLogo", 24, 5, 736, 43),
    Panel("panModeGain", 24, 52, 92, 230),
    Panel("panFFT", 120, 52, 640, 109),
    Panel("panLifter", 120, 165, 640, 117),
    Image("LogoImage", kDecoration, 29, 10, 169, 38, Picture::Logo, true),
    Image("ImageScrew2", kDecoration, 769, 6, 14, 13, Picture::Screw, true),
    Image("ImageScrew4", kDecoration, 769, 271, 13, 13, Picture::Screw, true),
    Image("ImageScrew1", kDecoration, 2, 6, 14, 13, Picture::Screw, true),
    Image("ImageScrew3", kDecoration, 2, 271, 14, 13, Picture::Screw, true),
    Image("InnerDot", kSource, 0, 296, 6, 6, Picture::InnerDot),
    Caption("labVersion", "labVersionShadow", "V2.0", 182, 27, 22, false, kLive, kRight),
    Caption("labCopyright", "labCopyrightShadow", "", 570, 12, 179, false),
    Caption("labURL", "labURLShadow", kProductLine, 628, 28, 121, false, kDecoration, kRight),
    Caption("labRemove", "labRemoveShadow", "Remove", 30, 120, 40, false),
    Caption("labIsolate", "labIsolateShadow", "Isolate", 74, 120, 31, false),
    Caption("labMode", "labModeShadow", "Mode", 54, 140, 32, true),
    Caption("labGain", "labGainShadow", "Gain", 56, 261, 27, true, kDecoration, kLeft, true, 0),
    Caption("labCentreChan", "labCentreChanShad", "FFT Center Chan", 127, 58, 97, true),
    Caption("labEngageFFT", "labEngageFFTShad", "Engage", 142, 140, 44, true),
    Caption("labBassCutoff", "labBassCutoffShadow", "Bass Cutoff", 212, 140, 66, true),
    Caption("labTrebleCutoff", "labTrebleCutoffShadow", "Treble Cutoff", 306, 140, 75, true),
    Caption("labWidth", "labWidthShadow", "Centre Width", 401, 140, 75, true),
    Caption("labCentreProf", "labCentreProfShadow", "Centre Profile", 488, 140, 78, true),
    Caption("labPhase", "labPhaseShadow", "Phase Window", 577, 140, 85, true),
    Caption("labPhaseProf", "labPhaseProfShadow", "Phase Profile", 675, 140, 76, true),
    Caption("labEngageLifter", "labEngageLifterShad", "Engage", 142, 260, 44, true),
    Caption("labLifter", "labLifterShadow", "Ceptstral Lifter", 127, 173, 84, true),
    Caption("labLow", "labLowShadow", "Track Low", 215, 260, 61, true),
    Caption("labRange", "labRangeShadow", "Track Range", 306, 260, 75, true),
    Caption("labNodeWidth", "labNodeWidthShadow", "Node Width", 405, 260, 68, true),
    Caption("labLong", "labLongShadow", "Long Nodes", 492, 260, 69, true),
    Caption("labTrack", "labTrackShadow", "Track Node", 586, 260, 68, true),
    Caption("labShort", "labShortShadow", "Short Node", 680, 260, 65, true),
    Caption("labNodeTop1", "labNodeTop1Shad", "Suppress", 505, 179, 44, false, kLive, kCentre,
            false),
    Caption("labNodeBot1", "labNodeBot1Shad", "Invert", 536, 242, 44, false, kLive, kLeft, false),
    Caption("labNodeTop2", "labNodeTop2Shad", "Suppress", 598, 179, 44, false, kLive, kCentre,
            false),
    Caption("labNodeBot2", "labNodeBot2Shad", "Invert", 631, 242, 44, false, kLive, kLeft, false),
    Caption("labNodeTop3", "labNodeTop3Shad", "Suppress", 690, 179, 44, false, kLive, kCentre,
            false),
    Caption("labNodeBot3", "labNodeBot3Shad", "Invert", 712, 242, 44, false, kLive, kLeft, false),
    {.name = "Bevel2",
     .kind = Kind::Bevel,
     .role = kDecoration,
     .left = 764,
     .top = 0,
     .width = 9,
     .height = 291},
    {.name = "Bevel1",
     .kind = Kind::Bevel,
     .role = kDecoration,
     .left = 17,
     .top = 0,
     .width = 9,
     .height = 291},
    Image("iModeButtonHole", kLive, 45, 77, 50, 40, Picture::ModeButtonHole),
    Image("iEnableFFTHole", kLive, 152, 78, 28, 40, Picture::EngageHole),
    Image("iEnableLifterHole", kLive, 152, 198, 28, 40, Picture::EngageHole),
    Image("iRange", kLive, 223, 171, 145, 17, Picture::LcdStrip, false, true),
    {.name = "labLCDRange",
     .kind = Kind::Label,
     .role = kLive,
     .left = 225,
     .top = 173,
     .width = 141,
     .height = 13,
     .caption = "C#3 to Eb5 (800 to 1600 Hz)",
     .colour = kReadoutGreen,
     .alignment = kCentre,
     .autoSize = false},
    Button("rbModeRemove", 46, 80, kParamMode),
    Button("rbModeIsolate", 70, 80, kParamMode),
    Knob("rkGain", 23, 176, kParamGain, Picture::KnobDark, Picture::KnobDarkDis, 9,
         {"-20db", "0db", "+20db"}, 0.12f),
    Button("rbEnableCentre", 154, 81, kParamEnableCentre),
    Knob("rkBassCutoff", 199, 55, kParamBassCutoff, Picture::KnobLight, Picture::KnobLightDis, 9,
         {"50 Hz", "100", "200", "400", "800 Hz"}),
    Knob("rkTrebleCutoff", 297, 55, kParamTrebleCutoff, Picture::KnobLight, Picture::KnobLightDis,
         9, {"2KHz", "4K", "8K", "16K", "Off"}),
    Knob("rkCentreWidth", 392, 55, kParamCentreWidth, Picture::Knob, Picture::KnobDis, 11,
         {"0%", "25", "50%"}),
    Knob("rkCentreProfile", 480, 55, kParamCentreProfile, Picture::Knob, Picture::KnobDis, 11,
         kProfileShapes),
    Knob("rkPhaseWindow", 573, 55, kParamPhaseWindow, Picture::Knob, Picture::KnobDis, 9,
         {"  /256", "  /64", "  /16", "  /4", ""}),
    Knob("rkPhaseProfile", 666, 55, kParamPhaseProfile, Picture::KnobDark, Picture::KnobDarkDis, 11,
         kProfileShapes),
    Button("rbEnableLifter", 154, 201, kParamEnableLifter),
    Knob("rkTrackLow", 199, 176, kParamTrackLow, Picture::KnobLight, Picture::KnobLightDis, 7,
         {"C2", "C3", "C4", "C5"}),
    Knob("rkTrackRange", 297, 176, kParamTrackRange, Picture::Knob, Picture::KnobDis, 7,
         {"1 Oct", "2", "3", "4 Oct"}),
    Knob("rkNodeWidth", 392, 176, kParamNodeWidth, Picture::Knob, Picture::KnobDis, 11,
         {"Min", "Max"}),
    Knob("rkLongNodes", 480, 176, kParamLongNodes, Picture::KnobDark, Picture::KnobDarkDis, 9,
         kNodeLegends),
    Knob("rkTrackNode", 573, 176, kParamTrackNode, Picture::KnobDark, Picture::KnobDarkDis, 9,
         kNodeLegends),
    Knob("rkShortNode", 666, 176, kParamShortNode, Picture::KnobDark, Picture::KnobDarkDis, 9,
         kNodeLegends),
    Image("Pi_256", kDecoration, 575, 124, 10, 9, Picture::PiSign, true),
    Image("pi", kDecoration, 633, 124, 10, 9, Picture::PiSign, true),
    Image("pi_64", kDecoration, 566, 87, 10, 9, Picture::PiSign, true),
    Image("pi_16", kDecoration, 606, 61, 9, 9, Picture::PiSign, true),
    Image("pi_4", kDecoration, 646, 87, 10, 9, Picture::PiSign, true),
    Image("iDisabledOff", kSource, 10, 296, 24, 34, Picture::LedDisabledOff, false, true),
    Image("iDisabledOn", kSource, 40, 296, 24, 34, Picture::LedDisabledOn, false, true),
    Image("iDownOff", kSource, 70, 296, 24, 34, Picture::LedDownOff, false, true),
    Image("iDownOn", kSource, 100, 296, 24, 34, Picture::LedDownOn, false, true),
    Image("iUpOff", kSource, 130, 296, 24, 34, Picture::LedUpOff, false, true),
    Image("iUpOn", kSource, 160, 296, 24, 34, Picture::LedUpOn, false, true),
    Image("IShimmer4", kSource, 190, 297, 28, 28, Picture::Shimmer4, true),
    Image("IShimmer3", kSource, 220, 297, 28, 28, Picture::Shimmer3, true),
    Image("IShimmer2", kSource, 250, 297, 28, 28, Picture::Shimmer2, true),
    Image("IShimmer1", kSource, 280, 297, 28, 28, Picture::Shimmer1, true),
    Image("iKnobDarkDis", kSource, 310, 297, 43, 43, Picture::KnobDarkDis, true),
    Image("iKnobDark", kSource, 360, 297, 43, 43, Picture::KnobDark, true),
    Image("iKnobDis", kSource, 410, 297, 43, 43, Picture::KnobDis, true),
    Image("iKnob", kSource, 460, 297, 43, 43, Picture::Knob, true),
    Image("iKnobLightDis", kSource, 510, 297, 43, 43, Picture::KnobLightDis, true),
    Image("iKnobLight", kSource, 560, 297, 43, 43, Picture::KnobLight, true),
};

}  // namespace

// A view over the whole table, with no copy, in table order.
std::span<const TLayoutRow> EditorLayout() { return kRows; }

const TLayoutRow* FindLayoutRow(const char* name) {
  // A linear search by strcmp; the first row that matches wins.
  for (const TLayoutRow& row : kRows) {
    if (std::strcmp(row.name, name) == 0) return &row;
    // A match on a shadow name returns the pair's row, so a shadow label takes its main label's
    // role.
    if (row.shadowName != nullptr && std::strcmp(row.shadowName, name) == 0) return &row;
  }
  // Null for any name that is in no row and no shadow, which the edit form treats as a label to
  // hide.
  return nullptr;
}

}  // namespace corvane::editor
