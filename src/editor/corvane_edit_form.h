// TCorvaneEditForm: the effect's editor window. A fixed 783 x 289 form whose
// face plate covers the client area, with thirteen knobs, four LED buttons,
// the mode-dependent node legends, the version text and the read-out of the
// tracked pitch range on top. It keeps a mirror of the sixteen parameters:
// the holder of the parameters pushes values in (TParameterView), and every
// user change updates the mirror and the controls and reports all sixteen
// values to the sink.
//
// Threads: everything runs on the form's window thread (see TForm: for a
// headless form, the thread that made it headless; for a native window, its
// event thread). The TEditorWindow members may be called from any thread.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "controls/led_button.h"
#include "controls/rubber_knob.h"
#include "editor/layout_builder.h"
#include "params/parameter_view.h"
#include "platform/ui/widgets/form.h"
#include "platform/ui/widgets/label.h"

namespace corvane::editor {

using controls::TRubberKnob;
using controls::TRubberLEDButton;
using controls::TRubberLEDButtonState;

class TCorvaneEditForm : public platform::TForm, public TParameterView {
 public:
  // The registered editor class.
  static platform::TEditorWindow* Create();

  // Builds every component of the layout and runs FormCreate.
  TCorvaneEditForm();
  ~TCorvaneEditForm() override;

  // TParameterView: the sink is what the layout calls FEffect.
  void SetSink(TParameterSink* sink) override { sink_ = sink; }
  TParameterSink* Sink() const override { return sink_; }
  void PushParameter(std::int32_t index, float stored) override;

  // The creation handler: hides the design components and the legend text
  // of the knobs, shows the defaults, places the window at 0, 0, picks the
  // font face and writes the read-out.
  void FormCreate(platform::TObject* sender);
  // Update operations: mirror entry, controls, then the report to the sink.
  void UpdateMode(bool isolate);
  void UpdateEnableCentre(bool on);
  void UpdateEnableLifter(bool on);
  // For the thirteen knob parameters (1, 3 to 8, 10 to 15); other indices
  // do nothing.
  void UpdateKnobParameter(std::int32_t index, float value);
  void UpdateRangeReadout();
  // Every label and knob gets "Arial" above 100 pixels per inch, "MS Sans
  // Serif" otherwise, at 11 pixels.
  void AdjustFonts();
  // The handler of every knob's and LED button's OnChange.
  void ControlChange(platform::TObject* sender);
  // The OnLEDChange handler of the two mode buttons: the other one goes dark.
  void rbModeLEDChange(platform::TObject* sender);

  const TParameterMirror& Mirror() const { return mirror_; }
  // A component by its layout name, or null.
  platform::TGraphicControl* FindComponent(std::string_view name) const {
    return layout_.Find(name);
  }
  const TBuiltLayout& Components() const { return layout_; }
  // The knob of a parameter, or null for the switches.
  TRubberKnob* KnobFor(std::int32_t index) const;
  TRubberLEDButton* ModeRemoveButton() const { return rbModeRemove_; }
  TRubberLEDButton* ModeIsolateButton() const { return rbModeIsolate_; }
  TRubberLEDButton* EnableCentreButton() const { return rbEnableCentre_; }
  TRubberLEDButton* EnableLifterButton() const { return rbEnableLifter_; }
  platform::TLabel* Readout() const { return labLCDRange_; }

  // JSON: the mirror by parameter name (raw values), the same values as
  // every front shows them, each knob's value and enabled state, the four
  // lamps, the twelve node legends and the read-out.
  std::string DescribeState() const override;

 private:
  void CopyToSink();
  // An Engage switch: its mirror entry, its lamp, and its group of knobs
  // (parameters first to last) enabled or disabled.
  void UpdateEngage(std::int32_t index, TRubberLEDButton* button, std::int32_t first,
                    std::int32_t last, bool on);
  void SetNodeLegends(bool isolate);

  TBuiltLayout layout_;
  TParameterMirror mirror_;
  TParameterSink* sink_ = nullptr;
  std::array<TRubberKnob*, kParameterCount> knobs_{};
  TRubberLEDButton* rbModeRemove_ = nullptr;
  TRubberLEDButton* rbModeIsolate_ = nullptr;
  TRubberLEDButton* rbEnableCentre_ = nullptr;
  TRubberLEDButton* rbEnableLifter_ = nullptr;
  platform::TLabel* labLCDRange_ = nullptr;
  // labNodeTop1, its shadow, labNodeBot1, its shadow, ... labNodeBot3Shad.
  std::array<platform::TLabel*, 12> nodeLegends_{};
};

// The text of the read-out for the two tracking parameters: "F#3 to Eb5
// (185 to 622 Hz)" at the defaults. A frequency that is not finite or too
// large for a 64-bit integer reads "?" in both places.
std::string RangeReadoutText(float trackLow, float trackRange);

}  // namespace corvane::editor
