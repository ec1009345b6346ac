/*
 * Plans one job per input, naming its output and refusing any output that is an input of the run
 * or already another job's output. Then RunBatch runs the jobs on several threads, each taking the
 * next index from a shared counter. Every finished job is reported as a text line through Progress
 * and, on request, as one JSON line on stdout. The exit status is derived from the interrupted and
 * failed flags the threads set.
 */
#include "batch.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "cli_error.h"
#include "interrupt.h"
#include "output_format.h"
#include "time_text.h"

namespace corvane::cli {
namespace fs = std::filesystem;
namespace {

// The path in a form two spellings of one file share.
std::string Canonical(const std::string& path) {
  std::error_code ec;
  // weakly_canonical resolves the parts that exist, symlinks included, so a path not yet created
  // still compares. On error the absolute path is only normalised lexically.
  const fs::path canonical = fs::weakly_canonical(fs::absolute(path, ec), ec);
  return ec ? fs::absolute(path).lexically_normal().string() : canonical.string();
}

// A peak of 0.5 gives about -6.0 dBFS. Silence gives minus infinity, which both callers keep out
// of their output.
double PeakDb(double peak) { return peak > 0.0 ? 20.0 * std::log10(peak) : -INFINITY; }

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  // Two existing paths are compared as files, which catches hard links. Otherwise, as for an
  // output not yet written, their canonical spellings are compared.
  if (fs::exists(a, ec) && fs::exists(b, ec) && fs::equivalent(a, b, ec) && !ec) return true;
  return Canonical(a) == Canonical(b);
}

std::string OutputName(const std::string& input, const std::string& dir, bool isolate) {
  const fs::path in(input);
  const std::string name = in.stem().string() + (isolate ? ".vocals." : ".karaoke.") +
                           DefaultExtension(input);
  // An empty dir puts the output beside its input.
  return (dir.empty() ? in.parent_path() / name : fs::path(dir) / name).string();
}

std::vector<FileJob> PlanJobs(const std::vector<std::string>& inputs, const std::string& output,
                              const std::string& outDir, bool isolate) {
  if (!output.empty() && inputs.size() > 1) {
    throw UsageError("-o names a single output file: with several inputs use --out-dir DIR.");
  }
  if (!outDir.empty()) {
    std::error_code ec;
    fs::create_directories(outDir, ec);
    if (ec || !fs::is_directory(outDir)) {
      throw UsageError("--out-dir " + outDir + " cannot be used as a folder: " +
                       (ec ? ec.message() : std::string("it is not a folder")) + ".");
    }
  }
  std::vector<FileJob> jobs;
  std::map<std::string, std::string> claimed;  // canonical output -> input
  for (const std::string& input : inputs) {
    FileJob job;
    job.input = input;
    job.output = output.empty() ? OutputName(input, outDir, isolate) : output;
    // Every input is checked, the job's own included. An output equal to its own input and one
    // equal to another input get different refusals; the first match decides.
    for (const std::string& other : inputs) {
      if (SameFile(job.output, other)) {
        job.refusal = SameFile(input, other)
                          ? job.output + " is the input itself: an input is never overwritten, choose "
                                         "another output."
                          : input + ": its output " + job.output +
                                " is another input of this run: an input is never overwritten, choose "
                                "another output.";
        break;
      }
    }
    const std::string key = Canonical(job.output);
    // Only jobs not already refused claim an output, first in input order. A later job with the
    // same canonical output is refused, and refused jobs stay in the list.
    if (job.refusal.empty()) {
      const auto [it, fresh] = claimed.emplace(key, input);
      if (!fresh) {
        job.refusal = input + ": its output " + job.output + " is already the output of " +
                      it->second + ".";
      }
    }
    jobs.push_back(std::move(job));
  }
  return jobs;
}

std::string ResultLine(const FileResult& r) {
  if (r.skipped) return r.input + " -> " + r.output + ": skipped, the output is already complete";
  char peak[32];
  if (r.peak > 0.0) {
    std::snprintf(peak, sizeof peak, "%.1f dBFS", PeakDb(r.peak));
  } else {
    std::snprintf(peak, sizeof peak, "silent");
  }
  std::string line = r.input + " -> " + r.output + ": " +
                     FormatTime(static_cast<double>(r.frames) / static_cast<double>(r.sampleRate)) +
                     ", latency of " + std::to_string(r.latency) + " frames compensated, peak " + peak;
  if (r.clipped > 0) line += ", " + std::to_string(r.clipped) + " samples clipped";
  if (!r.preset.empty()) {
    line += "; preset " + r.preset;
    if (r.presetIsDefault) line += r.isolate ? " (the default for Isolate)" : " (the default for Remove)";
  }
  if (r.refined) line += "; refined";
  if (r.balance) line += "; " + BalanceText(*r.balance);
  if (!r.map.empty()) line += "; map " + r.map;
  return line;
}

std::string SummaryJson(const FileResult& r) {
  // ordered_json keeps keys in insertion order, so each summary lists its fields in the order
  // below.
  nlohmann::ordered_json json;
  json["input"] = r.input;
  json["output"] = r.output;
  json["ok"] = r.ok;
  if (!r.ok) {
    json["error"] = r.error;
    return json.dump();
  }
  if (r.skipped) {
    json["skipped"] = true;
    return json.dump();
  }
  json["sample_rate"] = r.sampleRate;
  json["frames"] = r.frames;
  json["seconds"] = static_cast<double>(r.frames) / static_cast<double>(r.sampleRate);
  json["sample_format"] = r.pcm16 ? "pcm16" : "float32";
  json["latency_compensated"] = r.latency;
  json["peak"] = r.peak;
  if (r.peak > 0.0) {
    json["peak_dbfs"] = PeakDb(r.peak);
  } else {
    // JSON has no infinity, so a silent output gets null.
    json["peak_dbfs"] = nullptr;
  }
  json["clipped_samples"] = r.clipped;
  json["nonfinite_input_samples"] = r.nonFiniteInput;
  json["nonfinite_output_samples"] = r.nonFiniteOutput;
  if (!r.preset.empty()) {
    json["preset"] = r.preset;
    json["preset_is_default"] = r.presetIsDefault;
  }
  json["refine"] = r.refined;
  if (r.balance) {
    const BalanceOutcome& b = *r.balance;
    json["balance"] = BalanceModeName(b.mode);
    if (b.estimate && b.estimate->found) {
      json["balance_estimate_db"] = b.estimate->rightOverLeftDb;
      json["balance_estimate_share"] = b.estimate->share;
    } else {
      json["balance_estimate_db"] = nullptr;
    }
    json["balance_corrected_db"] = b.correctedDb;
    if (b.decision) {
      json["balance_decision"] = AutoReasonName(b.decision->reason);
      if (b.decision->effect) {
        // What centring the lead would make the effect take as centre: of
        // the lead, and of everything else (shares of the in-phase energy).
        json["balance_lead_gain"] = b.decision->effect->lead;
        json["balance_others_gain"] = b.decision->effect->others;
      }
    }
    if (!b.note.empty()) json["balance_note"] = b.note;
  }
  if (!r.map.empty()) json["map"] = r.map;
  return json.dump();
}

int RunBatch(const std::vector<FileJob>& jobs, const ProcessOptions& options, int workers,
             bool json, Progress& progress) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::atomic<bool> interrupted{false};
  std::mutex outputMutex;

  // Fewer files than workers: the workers left over share the files, each
  // file split across as many sessions.
  const int count = std::max(1, std::min<int>(workers, static_cast<int>(jobs.size())));
  ProcessOptions perFile = options;
  perFile.threads = std::max(1, workers / count);

  auto work = [&](int slot) {
    while (!InterruptRequested()) {
      // fetch_add hands each index to exactly one thread.
      const std::size_t i = next.fetch_add(1);
      if (i >= jobs.size()) return;
      const FileResult result = ProcessFile(jobs[i], perFile, progress, slot);
      if (result.interrupted) interrupted = true;
      if (!result.ok) failed = true;
      if (result.ok) {
        progress.Line(ResultLine(result));
      } else {
        progress.Error(result.error);
      }
      if (json) {
        // The mutex keeps JSON lines from different threads whole and in one piece.
        std::lock_guard lock(outputMutex);
        std::fprintf(stdout, "%s\n", SummaryJson(result).c_str());
        std::fflush(stdout);
      }
    }
    // Reached only when the loop stops for an interrupt; running out of jobs returns from inside
    // the loop.
    interrupted = true;
  };

  std::vector<std::thread> threads;
  for (int slot = 1; slot < count; ++slot) threads.emplace_back(work, slot);
  work(0);
  for (std::thread& t : threads) t.join();

  // An interrupt outranks file failures in the exit status.
  if (interrupted || InterruptRequested()) return kExitInterrupted;
  return failed ? kExitFileFailed : kExitOk;
}

}  // namespace corvane::cli
