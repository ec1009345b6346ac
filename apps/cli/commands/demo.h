// The built-in demo, for when no recording is at hand: it synthesises a
// short stereo mix (a voice-like harmonic line in the centre, instruments
// panned left and right), writes it, processes it both ways through the
// same path as `corvane process` (with the map of the karaoke output), and
// measures how far the karaoke output lowered the centre line. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch/file_job.h"
#include "batch/progress.h"

namespace corvane::cli {

struct DemoMix {
  std::int64_t sampleRate = 44100;
  std::vector<float> centre;       // the voice-like line, interleaved stereo (L = R)
  std::vector<float> instruments;  // the panned parts, interleaved stereo
  std::vector<float> mix;          // centre + instruments
};

// `seconds` of the demo mix at `sampleRate`. Deterministic.
DemoMix SynthesiseDemoMix(double seconds, std::int64_t sampleRate);

// Writes DIR/demo-mix.wav, its two outputs and the separation map of the
// karaoke output (DIR/demo-mix.karaoke.png), and prints the measurement on
// standard output. `options` supplies the parameters (the mode is set
// for each output) and --force. Returns the exit code.
int RunDemo(const std::string& dir, const ProcessOptions& options, Progress& progress);

}  // namespace corvane::cli
