#include "named_presets.h"

#include <initializer_list>

namespace corvane {

namespace {

struct TSetting {
  ParamIndex index;
  float value;
};

// A preset's raw values, one setting per parameter in any order: a
// parameter left out or set twice stops the build.
consteval std::array<float, kParameterCount> Values(std::initializer_list<TSetting> settings) {
  std::array<float, kParameterCount> values{};
  std::array<bool, kParameterCount> set{};
  for (const TSetting& s : settings) {
    const auto i = static_cast<std::size_t>(s.index);
    if (set[i]) throw "a parameter is set twice";
    set[i] = true;
    values[i] = s.value;
  }
  for (bool given : set) {
    if (!given) throw "a parameter is left out";
  }
  return values;
}

}  // namespace

// How the values were found: not by ear on one song, but by a search over
// the raw values on set A of the test collection (tools/collection/
// make_songs.py: twelve songs of 24 s from seed 11, with leads of four
// kinds, reverbs, doubles and backing vocals, leads up to 3 dB off the
// centre, narrow and wide mixes, 44.1 to 96 kHz). tools/collection/tune.py
// scored the current preset, the defaults and 20 random points over the
// whole range, then ran coordinate descent from the best three (steps 1/8
// to 1/32, the lifter switch flipped, its own values only while it is on),
// each candidate on seconds 4 to 14 of every song, processed by corvane
// with the balance correction on (its default); 100 candidates for the
// Remove presets, 80 for vocals. The objectives care about the worst
// songs:
//   karaoke         the largest lower quartile of the vocal attenuation of
//                   Remove, less 10 x how far the median SDR against the
//                   accompaniment falls below the former karaoke's (4.2 dB
//                   on those excerpts; the values chosen give 3.9 there, and
//                   as much as or more than it on sets B and C);
//   karaoke-gentle  the best candidate of the same search that keeps that
//                   median SDR (4.8 dB, with the fewest artefacts: SAR 9.1
//                   against karaoke's 6.3); the lifter is off, so its own
//                   values are the defaults;
//   vocals          the largest median SDR of Isolate against the vocal,
//                   less 10 x how far its lower quartile falls below 3 dB.
// The gain stays at 0 dB in Remove (a preset must not lower the vocal by
// turning everything down); vocals chose -0.6 dB. Sets B and C (seeds 12
// and 13) were never seen by the search: docs/presets.md has every preset
// on all three; `bash tools/collection/report.sh` makes it again (TUNE=1
// repeats the search). Each row names every parameter with its raw value.
const std::array<TNamedPreset, 4> kNamedPresets = {{
    {"karaoke", "Remove: the strongest vocal removal that keeps the accompaniment clean",
     Values({
         {kParamMode, 0.0f},
         {kParamGain, 0.5f},
         {kParamEnableCentre, 1.0f},
         {kParamBassCutoff, 0.125f},
         {kParamTrebleCutoff, 0.8125f},
         {kParamCentreWidth, 0.7625f},
         {kParamCentreProfile, 0.475f},
         {kParamPhaseWindow, 0.6625f},
         {kParamPhaseProfile, 0.5375f},
         {kParamEnableLifter, 1.0f},
         {kParamTrackLow, 0.4375f},
         {kParamTrackRange, 0.625f},
         {kParamNodeWidth, 0.075f},
         {kParamLongNodes, 0.3f},
         {kParamTrackNode, 0.425f},
         {kParamShortNode, 0.05f},
     })},
    {"karaoke-gentle", "Remove: a milder vocal removal with fewer artefacts in the accompaniment",
     Values({
         {kParamMode, 0.0f},
         {kParamGain, 0.5f},
         {kParamEnableCentre, 1.0f},
         {kParamBassCutoff, 0.5308f},
         {kParamTrebleCutoff, 0.4891f},
         {kParamCentreWidth, 0.9577f},
         {kParamCentreProfile, 0.4288f},
         {kParamPhaseWindow, 1.0f},
         {kParamPhaseProfile, 0.1936f},
         {kParamEnableLifter, 0.0f},
         {kParamTrackLow, 0.5f},
         {kParamTrackRange, 0.25f},
         {kParamNodeWidth, 0.2f},
         {kParamLongNodes, 0.3f},
         {kParamTrackNode, 0.3f},
         {kParamShortNode, 0.3f},
     })},
    {"vocals", "Isolate: the cleanest vocal",
     Values({
         {kParamMode, 1.0f},
         {kParamGain, 0.484375f},
         {kParamEnableCentre, 1.0f},
         {kParamBassCutoff, 0.5f},
         {kParamTrebleCutoff, 0.640625f},
         {kParamCentreWidth, 0.590625f},
         {kParamCentreProfile, 0.50625f},
         {kParamPhaseWindow, 0.740625f},
         {kParamPhaseProfile, 0.615625f},
         {kParamEnableLifter, 0.0f},
         {kParamTrackLow, 0.5f},
         {kParamTrackRange, 0.25f},
         {kParamNodeWidth, 0.2f},
         {kParamLongNodes, 0.3f},
         {kParamTrackNode, 0.3f},
         {kParamShortNode, 0.3f},
     })},
    {"default", "the effect's own defaults (Remove)",
     Values({
         {kParamMode, 0.0f},
         {kParamGain, 0.5f},
         {kParamEnableCentre, 1.0f},
         {kParamBassCutoff, 0.25f},
         {kParamTrebleCutoff, 1.0f},
         {kParamCentreWidth, 0.2f},
         {kParamCentreProfile, 0.6f},
         {kParamPhaseWindow, 0.6f},
         {kParamPhaseProfile, 0.6f},
         {kParamEnableLifter, 0.0f},
         {kParamTrackLow, 0.5f},
         {kParamTrackRange, 0.25f},
         {kParamNodeWidth, 0.2f},
         {kParamLongNodes, 0.3f},
         {kParamTrackNode, 0.3f},
         {kParamShortNode, 0.3f},
     })},
}};

const TNamedPreset* FindNamedPreset(std::string_view name) {
  for (const TNamedPreset& preset : kNamedPresets) {
    if (name == preset.name) return &preset;
  }
  return nullptr;
}

}  // namespace corvane
