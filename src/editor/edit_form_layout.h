// The editor window's layout as data: every component in stacking order
// (later ones on top) with its geometry, picture, caption, font and the
// configuration of every knob and LED button. The window and its face-plate
// artwork are both built from this one table.
//
// Threads: constant data; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/ui/raster/colour.h"
#include "platform/ui/widgets/label.h"

namespace corvane::editor {

inline constexpr int kEditorWidth = 783;
inline constexpr int kEditorHeight = 289;

// The pictures the editor generates, by role.
enum class Picture : std::uint8_t {
  None,
  FacePlate,       // 783 x 289, the whole client area
  Logo,            // 147 x 37
  Screw,           // 12 x 12
  ModeButtonHole,  // 76 x 40, the left 50 columns shown
  EngageHole,      // 28 x 40
  LcdStrip,        // 182 x 18, shown stretched to 145 x 17
  PiSign,          // 10 x 9
  InnerDot,        // 6 x 6
  // clang-format off
  LedUpOff, LedUpOn, LedDownOff, LedDownOn, LedDisabledOff, LedDisabledOn,  // 24 x 34
  Shimmer1, Shimmer2, Shimmer3, Shimmer4,  // 28 x 28
  Knob, KnobDis, KnobLight, KnobLightDis, KnobDark, KnobDarkDis,  // 45 x 45
  // clang-format on
};

enum class Kind : std::uint8_t {
  BrushedMetal,  // the procedural background
  Panel,         // a painted rounded panel
  Image,         // a picture holder
  Bevel,         // a groove line
  LabelPair,     // a caption: the shadow label, then the main label above it
  Label,         // a single label (the read-out)
  LedButton,
  Knob,
};

// Whether a component is shown once the window has been created.
enum class Role : std::uint8_t {
  Live,        // a live part of the window
  Decoration,  // a design component that the face plate shows instead
  Source,      // an image that the knobs and buttons draw from, never shown
};

struct TLayoutRow {
  const char* name;
  Kind kind;
  Role role;
  int left, top, width, height;
  // Images.
  Picture picture = Picture::None;
  bool transparent = false;
  bool stretch = false;
  // Captions: the shadow label's name and offset, the text and its look.
  const char* shadowName = nullptr;
  int shadowDx = 1;
  const char* caption = nullptr;
  platform::TColor colour = 0xFFFFFF;
  platform::TAlignment alignment = platform::TAlignment::LeftJustify;
  bool autoSize = true;
  bool bold = false;
  // Knobs and LED buttons.
  std::int32_t parameter = -1;
  Picture face = Picture::None;
  Picture disabledFace = Picture::None;
  int ticks = 0;
  std::array<const char*, 5> legends{};  // the knob's scale legends
  float botLabNudge = 0.0f;
};

// Every component in list order.
std::span<const TLayoutRow> EditorLayout();
// The row of a component by name (a caption row also answers to its shadow
// label's name), or null.
const TLayoutRow* FindLayoutRow(const char* name);

// The colours and the font of the captions and knobs.
inline constexpr platform::TColor kShadowGrey = 0x505050;    // RGB 80, 80, 80
inline constexpr platform::TColor kReadoutGreen = 0x00E000;  // RGB 0, 224, 0
inline constexpr const char* kDesignFace = "MS Sans Serif";
inline constexpr int kFontHeight = -11;

// The configuration every knob shares.
struct TKnobStyle {
  int diameter = 42;
  int textRadius = 33;
  int tickRadius = 24;
  int dotRadius = 9;
  float wedge = 1.0f / 7.0f;            // 0.142857149 as stored
  platform::TColor colour = 0xFBFBFB;   // RGB 251, 251, 251
  platform::TColor hilight = 0xF8F0F8;  // RGB 248, 240, 248
  platform::TColor shadow = kShadowGrey;
  bool doHilight = false;
  bool doShadow = true;
  platform::TColor transColour = 0xFFFFFF;
};
inline constexpr TKnobStyle kKnobStyle{};

// The brushed metal's shades and the panels' colours.
struct TSurfaceStyle {
  platform::TColor light = 0xECDFEC;     // RGB 236, 223, 236
  platform::TColor medLight = 0xE3E3E3;  // RGB 227, 227, 227
  platform::TColor medDark = 0xDBDBDB;   // RGB 219, 219, 219
  platform::TColor dark = 0xD2D2D2;      // RGB 210, 210, 210
  int shading = 4;
  int quantise = 10;
  platform::TColor fill1 = 0x00B300;    // RGB 0, 179, 0
  platform::TColor fill2 = 0x006C00;    // RGB 0, 108, 0
  platform::TColor border1 = 0x808080;  // gray
  platform::TColor border2 = 0xE0E0E0;  // RGB 224, 224, 224
  int rounding = 10;
  int texture = 4;
};
inline constexpr TSurfaceStyle kSurfaceStyle{};

}  // namespace corvane::editor
