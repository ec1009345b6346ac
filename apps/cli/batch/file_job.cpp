#include "batch/file_job.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <type_traits>
#include <vector>

#include "audio/aligned_stream.h"
#include "audio/audio_file.h"
#include "commands/cli_error.h"
#include "separation/effect_session.h"
#include "batch/interrupt.h"
#include "audio/output_format.h"
#include "separation/refine_recipe.h"
#include "separation/refined_session.h"
#include "audio/safe_output.h"
#include "audio/split_stream.h"
#include "commands/time_text.h"

namespace corvane::cli {
namespace {

// With threads > 1 (and the direct mode) the stream is split across that
// many sessions made by `more`. With a balance correction (float only) the
// input is scaled by `gains` before the stage and its output back after
// (the refinement stage's masks compare each channel's powers with the same
// channel's, which the scaling leaves alone).
template <typename Sample>
std::int64_t Stream(StreamStage& session, AudioInput& in, AudioOutput& out, std::int64_t limit,
                    std::int64_t expected, Progress& progress, int slot, int threads,
                    const SessionFactory& more, const std::optional<BalanceGains>& gains) {
  std::int64_t remaining = limit;  // -1: to the end of the file
  auto read = [&](Sample* data, std::int64_t frames) -> std::int64_t {
    if (remaining == 0) return 0;
    if (remaining > 0) frames = std::min(frames, remaining);
    const std::int64_t got = in.Read(data, frames);
    if (remaining > 0) remaining -= got;
    if constexpr (std::is_same_v<Sample, float>) {
      if (gains) {
        for (std::int64_t i = 0; i < got; ++i) {
          data[2 * i] *= gains->left;
          data[2 * i + 1] *= gains->right;
        }
      }
    }
    return got;
  };
  std::vector<Sample> restored;
  const double undoLeft = gains ? 1.0 / gains->left : 1.0;
  const double undoRight = gains ? 1.0 / gains->right : 1.0;
  auto write = [&](const Sample* data, std::int64_t frames) {
    if constexpr (std::is_same_v<Sample, float>) {
      if (gains) {
        if (restored.size() < static_cast<std::size_t>(2 * frames))
          restored.resize(static_cast<std::size_t>(2 * frames));
        for (std::int64_t i = 0; i < frames; ++i) {
          restored[static_cast<std::size_t>(2 * i)] = static_cast<float>(data[2 * i] * undoLeft);
          restored[static_cast<std::size_t>(2 * i + 1)] =
              static_cast<float>(data[2 * i + 1] * undoRight);
        }
        out.Write(restored.data(), frames);
        return;
      }
    }
    out.Write(data, frames);
  };
  auto tick = [&](std::int64_t done) {
    progress.Advance(slot, done);
    return !InterruptRequested();
  };
  if (threads > 1 && session.Plan().mode == DriveMode::kDirect) {
    return RunAlignedSplit<Sample>(session, expected, threads, more, read, write, tick);
  }
  return RunAligned<Sample>(session, read, write, tick);
}

// The frames at the end of an existing output that are read to prove it
// complete: more than any block of the codecs corvane writes (FLAC 4608,
// Vorbis 8192), so that a cut in the last block is read.
constexpr std::int64_t kCheckedEndFrames = 16384;

// A sentence about `path` as a clause of another sentence: "it is
// truncated: ..." for "PATH is truncated: ...".
std::string AboutIt(const std::string& sentence, const std::string& path) {
  std::string clause = sentence;
  while (!clause.empty() && clause.back() == '.') clause.pop_back();
  if (clause.rfind(path + " ", 0) == 0) clause = "it" + clause.substr(path.size());
  return clause;
}

// Why an existing output is not the complete output of this input (empty
// when it is): a regular stereo audio file at the input's rate, as long as
// the input or excerpt, whose last frames can actually be read. An input of
// unknown length (a pipe) can confirm none. Never blocks: anything but a
// regular file is refused unread.
std::string Incompleteness(const std::string& output, std::int64_t sampleRate,
                           std::int64_t expected) {
  if (expected < 0) return "the input's length is unknown, so nothing can be confirmed";
  try {
    AudioInput existing(output, AudioInput::Source::kRegularFile);
    if (existing.Channels() != 2) return "it is not a stereo file";
    if (existing.SampleRate() != sampleRate) return "it is at another sample rate";
    if (existing.Frames() < 0) return "it is damaged or incomplete: its length cannot be read";
    if (existing.Frames() != expected) {
      return "it holds " + std::to_string(existing.Frames()) + " of " + std::to_string(expected) +
             " frames";
    }
    existing.CheckEnd(kCheckedEndFrames);
    return "";
  } catch (const FileError& e) {
    return AboutIt(e.what(), output);
  }
}

// What is at `path` (lstat: a link is a link), or nothing.
std::optional<mode_t> Existing(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return st.st_mode;
}

}  // namespace

FileResult ProcessFile(const FileJob& job, const ProcessOptions& options, Progress& progress,
                       int slot) {
  FileResult result;
  result.input = job.input;
  result.output = job.output;
  if (!job.refusal.empty()) {
    result.error = job.refusal;
    return result;
  }
  bool begun = false;
  bool written = false;  // the output is complete; only its map was left to do
  const auto interrupted = [&] {
    return job.input + (written ? ": interrupted; " + job.output + " was written, its map was not."
                                : std::string(": interrupted; no output was written."));
  };
  try {
    AudioInput in(job.input);
    if (in.Channels() != 2) {
      throw FileError(job.input + " has " + std::to_string(in.Channels()) +
                      (in.Channels() == 1 ? " channel" : " channels") +
                      ": only stereo files can be processed.");
    }
    const std::optional<int> format = OutputFormatFor(job.output, in.Format());
    if (!format) {
      throw FileError(job.output + " has an extension no audio format is known for: use one of " +
                      KnownExtensionsText() + ".");
    }
    result.sampleRate = in.SampleRate();
    const std::int64_t start = SecondsToFrames(options.startSeconds, in.SampleRate());
    if (start > 0 && in.Frames() >= 0 && start >= in.Frames()) {
      throw FileError(
          job.input + " is only " +
          FormatTime(static_cast<double>(in.Frames()) / static_cast<double>(in.SampleRate())) +
          " long: --start " + FormatTime(options.startSeconds) + " is past its end.");
    }
    if (in.Frames() == 0) {
      throw FileError(job.input + " holds no audio (0 frames): there is nothing to process.");
    }
    std::int64_t limit = -1;
    if (options.durationSeconds) {
      limit = SecondsToFrames(*options.durationSeconds, in.SampleRate());
      if (limit <= 0) {
        std::ostringstream seconds;
        seconds << *options.durationSeconds;
        throw FileError("--duration " + seconds.str() + " is shorter than one frame at " +
                        std::to_string(in.SampleRate()) + " Hz: there is nothing to process in " +
                        job.input + ".");
      }
    }
    std::int64_t expected = in.Frames() >= 0 ? in.Frames() - start : -1;
    if (limit >= 0 && (expected < 0 || limit < expected)) expected = limit;

    const std::optional<mode_t> existing =
        options.skipExisting ? Existing(job.output) : std::nullopt;
    if (existing) {
      // A folder, pipe or device is never replaced, so --force is no way out.
      if (!S_ISREG(*existing) && !S_ISLNK(*existing))
        throw FileError(NotReplaceableText(job.output, *existing));
      const std::string why = Incompleteness(job.output, in.SampleRate(), expected);
      if (why.empty()) {
        result.ok = true;
        result.skipped = true;
        result.frames = expected;
        return result;
      }
      if (!options.force) {
        throw FileError(job.output + " exists but is not a complete output of " + job.input + " (" +
                        why + "): --force replaces it.");
      }
    }
    std::optional<SafeOutput> mapOut;
    if (!job.map.empty()) {
      if (in.Frames() < 0) {
        throw FileError(job.input +
                        " cannot be read twice (a pipe), so no map can be drawn of it: " +
                        "process a file to get its map.");
      }
      mapOut.emplace(job.map, options.force);
    }

    result.preset = options.preset;
    result.presetIsDefault = options.presetIsDefault;
    result.isolate = options.parameters.Isolate();
    std::optional<BalanceGains> gains;
    if (options.balance) {
      result.balance = DecideBalance(*options.balance, options.parameters, job.input, start, limit);
      if (result.balance->Corrected()) gains = CentringGains(result.balance->correctedDb);
    }
    // A corrected stream is scaled, and the refinement stage works on
    // float spectra, so either reaches the effect as float.
    result.pcm16 = in.IsPcm16() && !gains && !options.refine;
    result.refined = options.refine;
    const SessionFactory make = [&]() -> std::unique_ptr<StreamStage> {
      if (options.refine) {
        return std::make_unique<RefinedSession>(job.input, in.SampleRate(), options.parameters,
                                                options.companion, options.drive,
                                                RefineRecipeFor(options.parameters.Isolate()));
      }
      return std::make_unique<EffectSession>(
          job.input, in.SampleRate(), result.pcm16 ? SampleFormat::kPcm16 : SampleFormat::kFloat32,
          options.parameters, options.drive);
    };
    const std::unique_ptr<StreamStage> session = make();
    result.latency = session->Plan().latency;
    AudioOutput out(job.output, *format, in.SampleRate(), options.force);
    in.Skip(start);

    progress.Begin(slot, std::filesystem::path(job.input).filename().string(), expected);
    begun = true;
    result.frames = result.pcm16
                        ? Stream<std::int16_t>(*session, in, out, limit, expected, progress, slot,
                                               options.threads, make, gains)
                        : Stream<float>(*session, in, out, limit, expected, progress, slot,
                                        options.threads, make, gains);
    if (InterruptRequested()) throw Interrupted();
    if (result.frames == 0) {
      const std::string where =
          start > 0 ? " holds no audio from --start " + FormatTime(options.startSeconds) + " on"
                    : std::string(" holds no audio (0 frames)");
      throw FileError(job.input + where + ": there is nothing to process.");
    }
    out.Commit();
    written = true;
    if (mapOut) {
      namespace fs = std::filesystem;
      const bool isolate = options.parameters.Isolate();
      MapJob map{job.input,
                 start,
                 result.frames,
                 job.output,
                 isolate,
                 options.refine,
                 options.mapSize,
                 fs::path(job.input).filename().string() + " -> " +
                     fs::path(job.output).filename().string() +
                     (isolate ? " (Isolate" : " (Remove") + (options.refine ? ", refined)" : ")")};
      try {
        WriteSeparationMap(map, *mapOut);
      } catch (const FileError& e) {
        std::string sentence = e.what();
        if (!sentence.empty() && sentence.back() == '.') sentence.pop_back();
        throw FileError(sentence + "; " + job.output + " was written, its map was not.");
      }
      result.map = job.map;
    }
    result.peak = out.Levels().peak;
    result.clipped = out.Levels().clipped;
    result.nonFiniteInput = in.NonFiniteSamples();
    result.nonFiniteOutput = out.Levels().nonFinite;
    result.ok = true;
    if (result.nonFiniteInput > 0) {
      progress.Error("warning: " + job.input + " holds " + std::to_string(result.nonFiniteInput) +
                     (result.nonFiniteInput == 1 ? " sample that is" : " samples that are") +
                     " not finite (NaN or infinity); processed as silence.");
    }
    // An output beyond full scale is not what anyone wants to hear: a float
    // file keeps it (players and later conversions clip it), other
    // encodings were clipped.
    if (out.KeepsBeyondFullScale() && result.peak > 1.0) {
      char peak[32];
      std::snprintf(peak, sizeof peak, "%+.1f", 20.0 * std::log10(result.peak));
      progress.Error("warning: " + job.output + " peaks at " + peak +
                     " dBFS, above full scale: the float file keeps it, but players clip it; lower "
                     "--gain-db by " +
                     std::to_string(static_cast<int>(std::ceil(20.0 * std::log10(result.peak)))) +
                     " dB or more to avoid it.");
    } else if (result.clipped > 0) {
      progress.Error("warning: " + job.output + ": " + std::to_string(result.clipped) +
                     (result.clipped == 1 ? " sample reached full scale and was clipped"
                                          : " samples reached full scale and were clipped") +
                     "; a lower --gain-db avoids it.");
    }
    if (in.Frames() < 0 && in.IsRegularFile()) {
      progress.Error(
          "warning: " + job.input + " is damaged or incomplete (its length cannot be read): the " +
          FormatTime(static_cast<double>(result.frames) / static_cast<double>(in.SampleRate())) +
          " that could be read were processed.");
    }
    if (result.nonFiniteOutput > 0) {
      progress.Error("warning: " + job.output + ": " + std::to_string(result.nonFiniteOutput) +
                     (result.nonFiniteOutput == 1 ? " sample of the effect's output was"
                                                  : " samples of the effect's output were") +
                     " not finite; written as silence.");
    }
  } catch (const Interrupted&) {
    result.interrupted = true;
    result.error = interrupted();
  } catch (const FileError& e) {
    // A read that Ctrl-C cut short fails like a damaged file: it was the
    // interruption.
    if (InterruptRequested()) {
      result.interrupted = true;
      result.error = interrupted();
    } else {
      result.error = e.what();
    }
  } catch (const std::bad_alloc&) {
    result.error = job.input + ": there was not enough memory to process it.";
  }
  if (begun) progress.End(slot);
  result.frames = result.ok ? result.frames : 0;
  return result;
}

}  // namespace corvane::cli
