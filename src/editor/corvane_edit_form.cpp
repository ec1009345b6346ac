/*
 * Builds the editor form from the shared layout table, wires every knob and LED button to one
 * change handler, and keeps a mirror of the parameter values in step with the controls. Values
 * arrive two ways: PushParameter from the parameter holder, and ControlChange from the user. Both
 * go through the Update operations, which write the mirror entry, then set the controls, then
 * report the whole mirror to the sink if one is set. FormCreate runs once from the constructor and
 * shows the defaults before any sink exists, so nothing is reported then. DescribeState reads the
 * mirror and the controls back out as ordered JSON.
 */
#include "editor/corvane_edit_form.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <utility>

#include "editor/edit_form_layout.h"
#include "params/parameters.h"
#include "params/pitch_range.h"
#include "platform/float_convert.h"
#include "platform/fp_mask.h"
#include "platform/ui/raster/font.h"

namespace corvane::editor {

using platform::TLabel;
using platform::TObject;
using S = TRubberLEDButtonState;

namespace {

// The lamp of a button at rest: lit or dark, never one of the pressed states.
TRubberLEDButtonState Lamp(bool on) { return on ? S::rlbUpOn : S::rlbUpOff; }

// Names the button states for the lamps in DescribeState; "?" is returned only for a value outside
// the four cases.
const char* StateName(S state) {
  switch (state) {
    case S::rlbUpOff: return "rlbUpOff";
    case S::rlbDownOff: return "rlbDownOff";
    case S::rlbUpOn: return "rlbUpOn";
    case S::rlbDownOn: return "rlbDownOn";
  }
  return "?";
}

// Kept in the same order as nodeLegends_: each node's top label, its shadow, its bottom label, its
// shadow. SetNodeLegends depends on this order.
constexpr const char* kNodeLegendNames[12] = {
    "labNodeTop1", "labNodeTop1Shad", "labNodeBot1", "labNodeBot1Shad",
    "labNodeTop2", "labNodeTop2Shad", "labNodeBot2", "labNodeBot2Shad",
    "labNodeTop3", "labNodeTop3Shad", "labNodeBot3", "labNodeBot3Shad",
};

// A whole number of hertz for the read-out, "?" when there is none.
std::string HertzText(float hz) {
  // An empty result from the rounding reads "?", so a non-finite frequency never reaches
  // to_string.
  const auto rounded = platform::TryRoundToInt64(hz);
  return rounded ? std::to_string(*rounded) : std::string("?");
}

// The shortest decimal that reads back as the same float (0.2, not
// 0.20000000298023224); not-a-number and infinities have no JSON number
// and become null.
nlohmann::ordered_json JsonNumber(float v) {
  // Non-finite values are filtered out first, so to_chars only ever sees an ordinary number.
  if (!std::isfinite(v)) return nullptr;
  char text[32];
  // With no format given, to_chars writes the shortest text that reads back as the same float.
  // strtod then parses that text as a double, so the JSON holds 0.2 and not the float's widened
  // value.
  const auto result = std::to_chars(text, text + sizeof text, v);
  return std::strtod(std::string(text, result.ptr).c_str(), nullptr);
}

}  // namespace

std::string RangeReadoutText(float trackLow, float trackRange) {
  // The high end is derived from the already converted low end, so the low end must be computed
  // first.
  const float low = TrackLowFrequency(trackLow);
  const float high = TrackHighFrequency(low, trackRange);
  return NoteName(low) + " to " + NoteName(high) + " (" + HertzText(low) + " to " +
         HertzText(high) + " Hz)";
}

platform::TEditorWindow* TCorvaneEditForm::Create() { return new TCorvaneEditForm(); }

TCorvaneEditForm::TCorvaneEditForm() : TForm(kEditorWidth, kEditorHeight) {
  platform::ApplyFloatingPointMask();
  SetCaption("Corvane");
  platform::TFont font;
  font.name = kDesignFace;
  font.height = kFontHeight;
  SetFont(font);
  // The button face never shows: the face plate covers the client area.
  SetColor(0xF0F0F0);
  // Every component exists only after BuildLayout, so every lookup below comes after it.
  // FormCreate runs last, once all the pointers the Update operations use are set.
  layout_ = BuildLayout(*this, BuildPurpose::Window);

  // Each knob row's parameter index picks its slot in knobs_, so KnobFor and ControlChange can
  // find a knob by parameter. The slots of switch parameters stay null.
  for (const TLayoutRow& row : EditorLayout()) {
    if (row.kind == Kind::Knob) {
      auto* knob = layout_.Get<TRubberKnob>(row.name);
      knobs_[static_cast<std::size_t>(row.parameter)] = knob;
      knob->OnChange = [this](TObject* sender) { ControlChange(sender); };
    }
  }
  rbModeRemove_ = layout_.Get<TRubberLEDButton>("rbModeRemove");
  rbModeIsolate_ = layout_.Get<TRubberLEDButton>("rbModeIsolate");
  rbEnableCentre_ = layout_.Get<TRubberLEDButton>("rbEnableCentre");
  rbEnableLifter_ = layout_.Get<TRubberLEDButton>("rbEnableLifter");
  for (TRubberLEDButton* button :
       {rbModeRemove_, rbModeIsolate_, rbEnableCentre_, rbEnableLifter_}) {
    // All four buttons share ControlChange, which tells them apart by comparing the sender
    // pointer.
    button->OnChange = [this](TObject* sender) { ControlChange(sender); };
  }
  // Only the two mode buttons also get OnLEDChange, so that lighting one can darken the other.
  for (TRubberLEDButton* button : {rbModeRemove_, rbModeIsolate_}) {
    button->OnLEDChange = [this](TObject* sender) { rbModeLEDChange(sender); };
  }
  labLCDRange_ = layout_.Get<TLabel>("labLCDRange");
  for (std::size_t i = 0; i < nodeLegends_.size(); ++i)
    nodeLegends_[i] = layout_.Get<TLabel>(kNodeLegendNames[i]);

  FormCreate(this);
}

TCorvaneEditForm::~TCorvaneEditForm() {
  // A window thread of its own stops before anything here goes; the
  // destroying thread owns the form from then on.
  ReleaseWindow();
  // Whoever holds the parameters lets go of this window, however it is
  // destroyed; handlers must not run while the components go.
  if (TParameterSink* sink = std::exchange(sink_, nullptr)) sink->ViewDestroyed(*this);
  for (TRubberKnob* knob : knobs_) {
    if (knob != nullptr) knob->OnChange = nullptr;
  }
  for (TRubberLEDButton* button :
       {rbModeRemove_, rbModeIsolate_, rbEnableCentre_, rbEnableLifter_}) {
    button->OnChange = nullptr;
    button->OnLEDChange = nullptr;
  }
}

// Negative indices and indices at or past kParameterCount give null. So do in-range switch
// parameters, whose slots were never filled.
TRubberKnob* TCorvaneEditForm::KnobFor(std::int32_t index) const {
  return index >= 0 && index < kParameterCount ? knobs_[static_cast<std::size_t>(index)] : nullptr;
}

void TCorvaneEditForm::FormCreate(TObject*) {
  platform::ApplyFloatingPointMask();
  // Only the live captions stay; the face plate shows the others. No knob
  // draws legends of its own: the face plate shows them too.
  for (const auto& [name, control] : layout_.components) {
    // FindLayoutRow also matches shadow names, so a live label's shadow stays visible along with
    // it. Labels that have no row, or whose row is not Live, are hidden.
    if (auto* label = dynamic_cast<TLabel*>(control)) {
      const TLayoutRow* row = FindLayoutRow(name.c_str());
      if (row == nullptr || row->role != Role::Live) label->SetVisible(false);
    } else if (auto* knob = dynamic_cast<TRubberKnob*>(control)) {
      // Clearing the knob's own list edits it in place, which makes the knob rebuild its picture
      // without legends.
      if (knob->Labels() != nullptr) knob->Labels()->Clear();
    }
  }
  for (const char* name :
       {"LogoImage", "Bevel1", "Bevel2", "ImageScrew1", "ImageScrew2", "ImageScrew3", "ImageScrew4",
        "pi", "pi_4", "pi_16", "pi_64", "Pi_256"}) {
    // Find returns null for an unknown name, so every name in this list must exist in the layout.
    layout_.Find(name)->SetVisible(false);
  }
  layout_.Get<TLabel>("labVersion")->SetCaption("V2.0");
  layout_.Get<TLabel>("labVersionShadow")->SetCaption("V2.0");

  // The defaults, through the update operations; no sink yet, so nothing is
  // reported.
  UpdateMode(false);
  for (const TParameterInfo& p : kParameters) {
    switch (p.index) {
      case kParamMode: break;
      case kParamEnableCentre: UpdateEnableCentre(SwitchOn(p.defaultValue)); break;
      case kParamEnableLifter: UpdateEnableLifter(SwitchOn(p.defaultValue)); break;
      // Every parameter other than the three switches is a knob parameter. UpdateKnobParameter
      // ignores any index that has no knob.
      default: UpdateKnobParameter(p.index, p.defaultValue); break;
    }
  }
  SetPosition(0, 0);
  AdjustFonts();
  // The read-out is written last, from the tracking values the loop has just stored in the mirror.
  UpdateRangeReadout();
}

void TCorvaneEditForm::CopyToSink() {
  // Sends the whole mirror, not only the entry that changed. Without a sink, a change stays local
  // to the form.
  if (sink_ != nullptr) sink_->CopyEditorToEffect(mirror_);
}

void TCorvaneEditForm::SetNodeLegends(bool isolate) {
  for (std::size_t i = 0; i < nodeLegends_.size(); ++i) {
    // i = 0 and 1 are a top label and its shadow, 2 and 3 a bottom pair, 4 and 5 top again, and so
    // on. Each shadow therefore gets the same caption as its main label.
    const bool top = (i / 2) % 2 == 0;
    nodeLegends_[i]->SetCaption(isolate ? (top ? "+10db" : "+20db")
                                        : (top ? "Suppress" : "Invert"));
  }
}

void TCorvaneEditForm::UpdateMode(bool isolate) {
  platform::ApplyFloatingPointMask();
  // Isolate is stored as 1 and Remove as 0. Exactly one of the two lamps is lit afterwards.
  mirror_.values[kParamMode] = isolate ? 1.0f : 0.0f;
  rbModeRemove_->SetButtonState(Lamp(!isolate));
  rbModeIsolate_->SetButtonState(Lamp(isolate));
  SetNodeLegends(isolate);
  CopyToSink();
}

void TCorvaneEditForm::UpdateEngage(std::int32_t index, TRubberLEDButton* button,
                                    std::int32_t first, std::int32_t last, bool on) {
  platform::ApplyFloatingPointMask();
  mirror_.values[static_cast<std::size_t>(index)] = on ? 1.0f : 0.0f;
  button->SetButtonState(Lamp(on));
  // The range first to last is inclusive, and each index in it must have a knob, because the slot
  // is dereferenced directly.
  for (std::int32_t i = first; i <= last; ++i) knobs_[static_cast<std::size_t>(i)]->SetEnabled(on);
  CopyToSink();
}

void TCorvaneEditForm::UpdateEnableCentre(bool on) {
  UpdateEngage(kParamEnableCentre, rbEnableCentre_, kParamBassCutoff, kParamPhaseProfile, on);
}

void TCorvaneEditForm::UpdateEnableLifter(bool on) {
  UpdateEngage(kParamEnableLifter, rbEnableLifter_, kParamTrackLow, kParamShortNode, on);
}

void TCorvaneEditForm::UpdateKnobParameter(std::int32_t index, float value) {
  TRubberKnob* knob = KnobFor(index);
  // Checked before the mirror is written, so a switch index leaves the mirror unchanged.
  if (knob == nullptr) return;
  platform::ApplyFloatingPointMask();
  mirror_.values[static_cast<std::size_t>(index)] = value;
  // SetValue fires no event, so setting the knob here does not loop back into ControlChange.
  knob->SetValue(value);
  // Only the two tracking parameters feed the read-out.
  if (index == kParamTrackLow || index == kParamTrackRange) UpdateRangeReadout();
  CopyToSink();
}

void TCorvaneEditForm::UpdateRangeReadout() {
  platform::ApplyFloatingPointMask();
  labLCDRange_->SetCaption(
      RangeReadoutText(mirror_.values[kParamTrackLow], mirror_.values[kParamTrackRange]));
}

void TCorvaneEditForm::AdjustFonts() {
  platform::ApplyFloatingPointMask();
  // The face is chosen by screen density. The height is reset to kFontHeight on every label and
  // knob, whatever size the layout gave them.
  const char* face = platform::ScreenPixelsPerInch() > 100 ? "Arial" : "MS Sans Serif";
  for (const auto& [name, control] : layout_.components) {
    if (dynamic_cast<TLabel*>(control) == nullptr && dynamic_cast<TRubberKnob*>(control) == nullptr)
      continue;
    platform::TFont font = control->Font();
    font.name = face;
    font.height = kFontHeight;
    control->SetFont(font);
  }
}

void TCorvaneEditForm::PushParameter(std::int32_t index, float stored) {
  switch (index) {
    // Switches go through their own operations so that their lamps and the knobs they enable
    // follow the value. Every other index is treated as a knob value.
    case kParamMode: UpdateMode(SwitchOn(stored)); break;
    case kParamEnableCentre: UpdateEnableCentre(SwitchOn(stored)); break;
    case kParamEnableLifter: UpdateEnableLifter(SwitchOn(stored)); break;
    default: UpdateKnobParameter(index, stored); break;
  }
}

void TCorvaneEditForm::ControlChange(TObject* sender) {
  platform::ApplyFloatingPointMask();
  if (sender == nullptr) return;
  // Both mode buttons report here. The mode becomes whichever button sent the change.
  if (sender == rbModeRemove_ || sender == rbModeIsolate_) {
    UpdateMode(sender == rbModeIsolate_);
  } else if (sender == knobs_[kParamGain]) {
    UpdateKnobParameter(kParamGain, knobs_[kParamGain]->Value());
  } else if (sender == rbEnableCentre_) {
    // The switch state is read from the lamp after the button has changed it: lit at rest means
    // on.
    UpdateEnableCentre(rbEnableCentre_->ButtonState() == S::rlbUpOn);
  } else if (sender == rbEnableLifter_) {
    UpdateEnableLifter(rbEnableLifter_->ButtonState() == S::rlbUpOn);
  } else {
    // Any other sender is searched for among the knobs. A sender that matches nothing does
    // nothing.
    for (std::int32_t i = 0; i < kParameterCount; ++i) {
      if (knobs_[static_cast<std::size_t>(i)] == sender) {
        UpdateKnobParameter(i, knobs_[static_cast<std::size_t>(i)]->Value());
        return;
      }
    }
  }
}

void TCorvaneEditForm::rbModeLEDChange(TObject* sender) {
  platform::ApplyFloatingPointMask();
  for (TRubberLEDButton* button : {rbModeRemove_, rbModeIsolate_}) {
    // Every mode button except the sender goes dark; the sender's own lamp is left as the button
    // set it.
    if (button != sender) button->SetButtonState(S::rlbUpOff);
  }
}

std::string TCorvaneEditForm::DescribeState() const {
  nlohmann::ordered_json json;
  nlohmann::ordered_json mirror = nlohmann::ordered_json::object();
  for (const TParameterInfo& p : kParameters) {
    const float v = mirror_.values[static_cast<std::size_t>(p.index)];
    // The mirror section holds raw stored values: switches as booleans, and everything else
    // through JsonNumber, so a non-finite value appears as null.
    if (p.kind == ParamKind::Switch) {
      mirror[p.name] = SwitchOn(v);
    } else {
      mirror[p.name] = JsonNumber(v);
    }
  }
  json["mirror"] = mirror;
  // The same values as every front shows them: in their units at their
  // precision, the knobs without a unit at their position, the switches in
  // the command line's words.
  nlohmann::ordered_json values = nlohmann::ordered_json::object();
  for (const TParameterInfo& p : kParameters) {
    const float v = mirror_.values[static_cast<std::size_t>(p.index)];
    if (p.kind == ParamKind::Switch) {
      values[p.name] = SwitchWord(p, v);
    } else {
      // A display value can be non-finite. JSON has no number for that, so it becomes null.
      const double shown = DisplayValue(p, v);
      values[p.name] =
          std::isfinite(shown) ? nlohmann::ordered_json(shown) : nlohmann::ordered_json(nullptr);
    }
  }
  json["values"] = values;
  nlohmann::ordered_json knobs = nlohmann::ordered_json::object();
  for (const TLayoutRow& row : EditorLayout()) {
    if (row.kind != Kind::Knob) continue;
    // No null check is needed here, because the constructor filled a slot for every knob row's
    // parameter.
    const TRubberKnob* knob = KnobFor(row.parameter);
    knobs[row.name] = {{"value", JsonNumber(knob->Value())}, {"enabled", knob->Enabled()}};
  }
  json["knobs"] = knobs;
  nlohmann::ordered_json lamps = nlohmann::ordered_json::object();
  for (const TRubberLEDButton* button :
       {rbModeRemove_, rbModeIsolate_, rbEnableCentre_, rbEnableLifter_}) {
    // For each button, the layout's components are searched to find the button's name, and the
    // lamp is keyed by that name.
    for (const auto& [name, control] : layout_.components) {
      if (control == button) lamps[name] = StateName(button->ButtonState());
    }
  }
  json["lamps"] = lamps;
  nlohmann::ordered_json legends = nlohmann::ordered_json::object();
  for (std::size_t i = 0; i < nodeLegends_.size(); ++i)
    legends[kNodeLegendNames[i]] = nodeLegends_[i]->Caption();
  json["legends"] = legends;
  json["readout"] = labLCDRange_->Caption();
  // ordered_json keeps keys in the order they were inserted. dump() without an indent gives a
  // single compact line.
  return json.dump();
}

}  // namespace corvane::editor
