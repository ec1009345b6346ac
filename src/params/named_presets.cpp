#include "named_presets.h"

namespace corvane {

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
// repeats the search). Each row: Mode, Gain, EnableCentre, BassCutoff,
// TrebleCutoff, CentreWidth, CentreProfile, PhaseWindow, PhaseProfile, then
// EnableLifter, TrackLow, TrackRange, NodeWidth, LongNodes, TrackNode,
// ShortNode.
const std::array<NamedPreset, 4> kNamedPresets = {{
    {"karaoke", "Remove: the strongest vocal removal that keeps the accompaniment clean",
     {0.0f, 0.5f, 1.0f, 0.125f, 0.8125f, 0.7625f, 0.475f, 0.6625f, 0.5375f,
      1.0f, 0.4375f, 0.625f, 0.075f, 0.3f, 0.425f, 0.05f}},
    {"karaoke-gentle", "Remove: a milder vocal removal with fewer artefacts in the accompaniment",
     {0.0f, 0.5f, 1.0f, 0.5308f, 0.4891f, 0.9577f, 0.4288f, 1.0f, 0.1936f,
      0.0f, 0.5f, 0.25f, 0.2f, 0.3f, 0.3f, 0.3f}},
    {"vocals", "Isolate: the cleanest vocal",
     {1.0f, 0.484375f, 1.0f, 0.5f, 0.640625f, 0.590625f, 0.50625f, 0.740625f, 0.615625f,
      0.0f, 0.5f, 0.25f, 0.2f, 0.3f, 0.3f, 0.3f}},
    {"default", "the effect's own defaults (Remove)",
     {0.0f, 0.5f, 1.0f, 0.25f, 1.0f, 0.2f, 0.6f, 0.6f, 0.6f,
      0.0f, 0.5f, 0.25f, 0.2f, 0.3f, 0.3f, 0.3f}},
}};

const NamedPreset* FindNamedPreset(std::string_view name) {
  for (const NamedPreset& preset : kNamedPresets) {
    if (name == preset.name) return &preset;
  }
  return nullptr;
}

}  // namespace corvane
