#include "batch/batch.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "commands/cli_error.h"
#include "batch/interrupt.h"
#include "audio/output_format.h"
#include "batch/standard_output.h"
#include "commands/time_text.h"

namespace corvane::cli {
namespace fs = std::filesystem;
namespace {

// The path in a form two spellings of one file share.
std::string Canonical(const std::string& path) {
  std::error_code ec;
  const fs::path canonical = fs::weakly_canonical(fs::absolute(path, ec), ec);
  return ec ? fs::absolute(path).lexically_normal().string() : canonical.string();
}

double PeakDb(double peak) { return peak > 0.0 ? 20.0 * std::log10(peak) : -INFINITY; }

// What tells two spellings of one file apart from two files: the device
// and inode of a file that exists, and the canonical path of any. Two keys
// name one file when both files exist and share device and inode, or when
// their canonical paths are equal (SameFile's rule).
struct FileKey {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string canonical;
};

FileKey KeyOf(const std::string& path) {
  FileKey key;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    key.exists = true;
    key.device = st.st_dev;
    key.inode = st.st_ino;
  }
  key.canonical = Canonical(path);
  return key;
}

bool SameKey(const FileKey& a, const FileKey& b) {
  return (a.exists && b.exists && a.device == b.device && a.inode == b.inode) ||
         a.canonical == b.canonical;
}

struct InodeHash {
  std::size_t operator()(const std::pair<dev_t, ino_t>& id) const noexcept {
    return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(id.first) * 0x9E3779B97F4A7C15ull ^
                                      static_cast<std::uint64_t>(id.second));
  }
};

// The inputs of a run by device and inode and by canonical path, each
// pointing at the first input with it, so that finding the input an output
// would overwrite takes the same time however many inputs there are.
class InputIndex {
 public:
  explicit InputIndex(const std::vector<FileKey>& keys) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i].exists) byInode_.emplace(std::make_pair(keys[i].device, keys[i].inode), i);
      byPath_.emplace(keys[i].canonical, i);
    }
  }
  // The first input that is the same file as `key`, or npos.
  std::size_t Find(const FileKey& key) const {
    std::size_t found = std::string::npos;
    if (key.exists) {
      const auto it = byInode_.find({key.device, key.inode});
      if (it != byInode_.end()) found = it->second;
    }
    const auto it = byPath_.find(key.canonical);
    if (it != byPath_.end()) found = std::min(found, it->second);
    return found;
  }

 private:
  std::unordered_map<std::pair<dev_t, ino_t>, std::size_t, InodeHash> byInode_;
  std::unordered_map<std::string, std::size_t> byPath_;
};

// Whether `text` is UTF-8 as JSON needs it: no stray continuation bytes,
// no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
      code = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      code = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      code = c & 0x07u;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((byte(i + k) & 0xC0u) != 0x80u) return false;
      code = (code << 6) | (byte(i + k) & 0x3Fu);
    }
    if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
        (length == 4 && (code < 0x10000 || code > 0x10FFFF))) {
      return false;
    }
    i += length;
  }
  return true;
}

std::string Hex(std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * bytes.size());
  for (const char c : bytes) {
    text += kDigits[static_cast<unsigned char>(c) >> 4];
    text += kDigits[static_cast<unsigned char>(c) & 0x0Fu];
  }
  return text;
}

// A path as a JSON field. File names are bytes, and JSON text is UTF-8: a
// name that is not UTF-8 (a Latin-1 "caf\xe9.wav") is written readably,
// each stray byte as U+FFFD, and exactly, as hexadecimal bytes in the field
// NAME_hex beside it.
void PutPath(nlohmann::ordered_json& json, const char* name, const std::string& path) {
  json[name] = path;
  if (!IsUtf8(path)) json[std::string(name) + "_hex"] = Hex(path);
}

// JSON text that never throws: a sentence holding a path that is not UTF-8
// shows its stray bytes as U+FFFD (the exact path is in a _hex field).
std::string Dump(const nlohmann::ordered_json& json) {
  return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec) && fs::equivalent(a, b, ec) && !ec) return true;
  return Canonical(a) == Canonical(b);
}

std::string OutputName(const std::string& input, const std::string& dir, bool isolate) {
  const fs::path in(input);
  const std::string name =
      in.stem().string() + (isolate ? ".vocals." : ".karaoke.") + DefaultExtension(input);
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
  // Every input's key is found once and kept in an index, so that planning
  // takes near-linear time in the number of files (a list of tens of
  // thousands of songs is planned in seconds).
  std::vector<FileKey> keys;
  keys.reserve(inputs.size());
  for (const std::string& input : inputs) keys.push_back(KeyOf(input));
  const InputIndex index(keys);

  std::vector<FileJob> jobs;
  jobs.reserve(inputs.size());
  std::unordered_map<std::string, std::size_t> claimed;  // canonical output -> input
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const std::string& input = inputs[i];
    FileJob job;
    job.input = input;
    job.output = output.empty() ? OutputName(input, outDir, isolate) : output;
    const FileKey key = KeyOf(job.output);
    const std::size_t other = index.Find(key);
    if (other != std::string::npos) {
      job.refusal =
          SameKey(keys[i], keys[other])
              ? job.output +
                    " is the input itself: an input is never overwritten, choose another output."
              : input + ": its output " + job.output +
                    " is another input of this run: an input is never overwritten, choose another "
                    "output.";
    } else {
      const auto [it, fresh] = claimed.emplace(key.canonical, i);
      if (!fresh) {
        job.refusal = input + ": its output " + job.output + " is already the output of " +
                      inputs[it->second] + ".";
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
                     ", latency of " + std::to_string(r.latency) + " frames compensated, peak " +
                     peak;
  if (r.clipped > 0) line += ", " + std::to_string(r.clipped) + " samples clipped";
  if (!r.preset.empty()) {
    line += "; preset " + r.preset;
    if (r.presetIsDefault)
      line += r.isolate ? " (the default for Isolate)" : " (the default for Remove)";
  }
  if (r.refined) line += "; refined";
  if (r.balance) line += "; " + BalanceText(*r.balance);
  if (!r.map.empty()) line += "; map " + r.map;
  return line;
}

std::string SummaryJson(const FileResult& r) {
  nlohmann::ordered_json json;
  PutPath(json, "input", r.input);
  PutPath(json, "output", r.output);
  json["ok"] = r.ok;
  if (!r.ok) {
    json["error"] = r.error;
    return Dump(json);
  }
  if (r.skipped) {
    json["skipped"] = true;
    return Dump(json);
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
    json["peak_dbfs"] = nullptr;
  }
  json["clipped_samples"] = r.clipped;
  json["nonfinite_input_samples"] = r.nonFiniteInput;
  json["nonfinite_output_samples"] = r.nonFiniteOutput;
  if (!r.preset.empty()) {
    PutPath(json, "preset", r.preset);  // a built-in name or a file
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
  if (!r.map.empty()) PutPath(json, "map", r.map);
  return Dump(json);
}

int RunBatch(const std::vector<FileJob>& jobs, const ProcessOptions& options, int workers,
             bool json, Progress& progress) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::atomic<bool> interrupted{false};
  std::atomic<bool> summariesLost{false};

  // Fewer files than workers: the workers left over share the files, each
  // file split across as many sessions.
  const int count = std::max(1, std::min<int>(workers, static_cast<int>(jobs.size())));
  ProcessOptions perFile = options;
  perFile.threads = std::max(1, workers / count);

  auto work = [&](int slot) {
    while (!InterruptRequested()) {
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
      // A reader of standard output that went away loses the summaries,
      // not the files: the batch goes on.
      if (json && PrintLine(SummaryJson(result)) == PrintResult::kFailedNow) {
        summariesLost = true;
        progress.Error(
            StandardOutputFailure("the JSON summaries of the files still to come are not printed; "
                                  "the files are still processed."));
      }
    }
    interrupted = true;
  };

  std::vector<std::thread> threads;
  for (int slot = 1; slot < count; ++slot) threads.emplace_back(work, slot);
  work(0);
  for (std::thread& t : threads) t.join();

  if (interrupted || InterruptRequested()) return kExitInterrupted;
  return failed || summariesLost ? kExitFileFailed : kExitOk;
}

}  // namespace corvane::cli
