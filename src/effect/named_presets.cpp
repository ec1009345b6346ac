#include "named_presets.h"

namespace corvane {

// How the values were found: not by ear on one song, but by a search over
// the raw values on the test collection of songs with known stems that
// tools/collection/make_songs.py writes (twelve songs of 24 s, seed 1). For
// each preset, tools/collection/tune.py ran coordinate descent from the
// defaults over the continuous values, the lifter switch flipped at every
// pass (the lifter's own values only while it is on), scoring each of at
// most 160 candidates with tools/collection/score.py against the stems on
// seconds 2 to 16 of every song. The objectives, on the medians over the
// songs:
//   karaoke         the largest vocal attenuation of Remove while the SDR
//                   against the accompaniment stays at 6.3 dB or more;
//   karaoke-gentle  the fewest artefacts (SAR, plus SDR) while the vocal is
//                   still lowered by 15.5 dB or more;
//   vocals          the largest SDR of Isolate against the vocal.
// The gain stays at 0 dB in Remove (a preset must not lower the vocal by
// turning everything down); vocals chose -0.6 dB. docs/presets.md has the
// figures on the whole songs and on a second collection the search never
// saw; `bash tools/collection/report.sh` makes it again (TUNE=1 repeats the
// search). Each row: Mode, Gain, EnableCentre, BassCutoff, TrebleCutoff,
// CentreWidth, CentreProfile, PhaseWindow, PhaseProfile, then EnableLifter,
// TrackLow, TrackRange, NodeWidth, LongNodes, TrackNode, ShortNode.
const std::array<NamedPreset, 4> kNamedPresets = {{
    {"karaoke", "Remove: the strongest vocal removal that keeps the accompaniment clean",
     {0.0f, 0.5f, 1.0f, 0.0f, 0.6875f, 0.5125f, 0.6f, 0.5375f, 0.6625f,
      1.0f, 0.5625f, 0.5f, 0.075f, 0.3f, 0.425f, 0.175f}},
    {"karaoke-gentle", "Remove: a milder vocal removal with fewer artefacts in the accompaniment",
     {0.0f, 0.5f, 1.0f, 0.1875f, 0.8125f, 0.575f, 0.725f, 0.475f, 0.725f,
      1.0f, 0.5625f, 0.3125f, 0.075f, 0.175f, 0.2375f, 0.1125f}},
    {"vocals", "Isolate: the cleanest vocal",
     {1.0f, 0.484375f, 1.0f, 0.375f, 0.640625f, 0.340625f, 0.38125f, 0.490625f, 0.740625f,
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
