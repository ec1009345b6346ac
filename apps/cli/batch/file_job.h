// Processing of one file: read it in buffers, run it through its own effect
// session aligned with the input, write the output under a temporary name
// and give it its final name when complete. Any failure becomes one
// sentence in the result and leaves no output file behind. An input or
// excerpt without a single frame is refused (no format has a useful empty
// file). Input samples that are not finite are processed as silence and
// counted, with a warning. With --skip-existing, an output that is already
// complete (a stereo audio file as long as the input or excerpt, at its
// rate) is left alone and reported as skipped; an incomplete one is
// replaced only with --force. A job with a map also writes the separation
// map of its output (separation_map.h). With refinement the effect's
// outputs go through the refinement stage (refined_session.h) before they
// are written. Any thread (each call makes its own effect).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "separation/balance_correction.h"
#include "separation/latency.h"
#include "commands/parameter_set.h"
#include "separation/separation_map.h"
#include "batch/progress.h"

namespace corvane::cli {

struct ProcessOptions {
  ParameterSet parameters = ParameterSet::Defaults();
  DriveMode drive = DriveMode::kDirect;
  double startSeconds = 0.0;
  std::optional<double> durationSeconds;
  bool force = false;
  // Sessions that share one file (direct mode only): the file is split into
  // pieces processed side by side, with the output of a single session.
  int threads = 1;
  // Leave complete outputs alone (a batch run again after an interruption).
  bool skipExisting = false;
  MapSize mapSize;  // of the jobs' maps
  // The lead-balance correction (balance_correction.h), which `corvane
  // process` always asks for (auto by default); without one (the demo) the
  // effect gets the input as it is and the result says nothing of it.
  std::optional<BalanceRequest> balance;
  // The preset the parameters came from, for the result ("karaoke", a
  // file's path), or empty; whether it was chosen because none was given.
  std::string preset;
  bool presetIsDefault = false;
  // The refinement stage after the effect; `companion` holds the values of
  // the effect in the other mode, for a recipe that reads both estimates.
  bool refine = false;
  ParameterSet companion = ParameterSet::Defaults();
};

struct FileJob {
  std::string input;
  std::string output;
  // A sentence when the job was refused before it ran (same output twice,
  // output equal to an input).
  std::string refusal;
  // The separation map's PNG file, or empty for none.
  std::string map;
};

struct FileResult {
  std::string input;
  std::string output;
  bool ok = false;
  bool interrupted = false;
  bool skipped = false;  // --skip-existing found the output complete
  std::string map;       // the map written, or empty
  std::string error;     // one sentence when not ok
  std::int64_t sampleRate = 0;
  std::int64_t frames = 0;   // frames written (= frames of input processed)
  std::int64_t latency = 0;  // frames of effect latency compensated
  bool pcm16 = false;        // the effect was handed 16-bit buffers
  double peak = 0.0;         // largest output magnitude, 1.0 = full scale
  std::int64_t clipped = 0;  // output samples at or beyond full scale
  // Samples that were not finite (NaN, infinities): input samples that
  // reached the effect as silence, and output samples written as silence.
  std::int64_t nonFiniteInput = 0;
  std::int64_t nonFiniteOutput = 0;
  std::optional<BalanceOutcome> balance;  // what the balance correction did
  std::string preset;                     // as in ProcessOptions
  bool presetIsDefault = false;
  bool isolate = false;  // the mode the file was processed in
  bool refined = false;  // the output went through the refinement stage
};

FileResult ProcessFile(const FileJob& job, const ProcessOptions& options, Progress& progress,
                       int slot);

}  // namespace corvane::cli
