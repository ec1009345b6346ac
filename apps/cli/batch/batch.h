// A batch of files: where each output goes (-o, --out-dir, or beside the
// input as NAME.karaoke.EXT / NAME.vocals.EXT), the refusals that need no
// file to be read (an output equal to an input, two inputs with one output),
// and the run itself with -j workers, each with its own effect. Main thread;
// the workers it starts report through the Progress lock.
#pragma once

#include <string>
#include <vector>

#include "batch/file_job.h"
#include "batch/progress.h"

namespace corvane::cli {

// The jobs for `inputs`. `output` (-o) is allowed with one input only and
// `outDir` is created when missing; both are UsageErrors otherwise. Each
// path is looked at once (near-linear time in the number of inputs).
std::vector<FileJob> PlanJobs(const std::vector<std::string>& inputs, const std::string& output,
                              const std::string& outDir, bool isolate);

// Whether two paths name one file, existing or not (two spellings of a path,
// links).
bool SameFile(const std::string& a, const std::string& b);

// The output beside `dir` for an input: NAME.karaoke.EXT or NAME.vocals.EXT.
std::string OutputName(const std::string& input, const std::string& dir, bool isolate);

// Runs the jobs, `workers` at a time, reports each result (a line, and a
// JSON object on standard output with `json`) and returns the exit code:
// 0 all done (or skipped as complete), 1 some failed (or their summaries
// could not be printed: standard output was closed), 130 interrupted.
int RunBatch(const std::vector<FileJob>& jobs, const ProcessOptions& options, int workers,
             bool json, Progress& progress);

// The human summary of a finished file: "IN -> OUT: 3:12.0, latency of
// 1280 frames compensated, peak -1.2 dBFS" (and "; preset karaoke (the
// default for Remove)", "; lead +1.7 dB (right), corrected", "; map FILE"),
// or "IN -> OUT: skipped, the output is already complete".
std::string ResultLine(const FileResult& result);

// The machine-readable summary of one result, one line of JSON. A path
// that is not UTF-8 is written with U+FFFD for its stray bytes, and its
// exact bytes as hexadecimal in a field of the same name with "_hex"
// ("input_hex"); it never throws.
std::string SummaryJson(const FileResult& result);

}  // namespace corvane::cli
