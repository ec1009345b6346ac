/*
 * ProcessFile turns one FileJob into a FileResult. It opens the input and checks that the input is
 * stereo, that the output extension maps to a format, and that --start and --duration leave audio
 * to process. It then builds an EffectSession and an AudioOutput and pumps frames through Stream.
 * Stream either runs one aligned pass or, in direct mode, splits the work across extra sessions
 * made by a factory. Every FileError, Interrupted and bad_alloc is caught and reported in
 * result.error, not rethrown. A progress slot is begun before the streaming and ended on every
 * path after it, and the output is committed only once streaming has finished without interruption
 * and produced frames.
 */
#include "file_job.h"

#include <filesystem>
#include <sstream>

#include "aligned_stream.h"
#include "audio_file.h"
#include "cli_error.h"
#include "effect_session.h"
#include "interrupt.h"
#include "output_format.h"
#include "split_stream.h"
#include "time_text.h"

namespace corvane::cli {
namespace {

// With threads > 1 (and the direct mode) the stream is split across that
// many sessions made by `more`.
template <typename Sample>
std::int64_t Stream(EffectSession& session, AudioInput& in, AudioOutput& out, std::int64_t limit,
                    std::int64_t expected, Progress& progress, int slot, int threads, const SessionFactory& more) {
  // -1 means read to the end of the file; a positive value counts down the frames --duration still
  // allows.
  std::int64_t remaining = limit;  // -1: to the end of the file
  auto read = [&](Sample* data, std::int64_t frames) -> std::int64_t {
    if (remaining == 0) return 0;
    // This clamps each read to the limit. With remaining 100 and a request of 4096, only 100
    // frames are read; remaining then hits 0, and the next call returns 0, which ends the stream.
    if (remaining > 0) frames = std::min(frames, remaining);
    const std::int64_t got = in.Read(data, frames);
    if (remaining > 0) remaining -= got;
    return got;
  };
  auto write = [&](const Sample* data, std::int64_t frames) { out.Write(data, frames); };
  // Each tick reports the frames done so far and returns false once Ctrl-C has been seen, so the
  // runner can stop.
  auto tick = [&](std::int64_t done) {
    progress.Advance(slot, done);
    return !InterruptRequested();
  };
  // Reblocking mode always runs on the single session, whatever the thread count.
  if (threads > 1 && session.Plan().mode == DriveMode::kDirect) {
    return RunAlignedSplit<Sample>(session, in.SampleRate(), expected, threads, more, read, write, tick);
  }
  return RunAligned<Sample>(session, read, write, tick);
}

}  // namespace

// The result carries both paths even on failure, so a caller can report which file went wrong.
FileResult ProcessFile(const FileJob& job, const ProcessOptions& options, Progress& progress,
                       int slot) {
  FileResult result;
  result.input = job.input;
  result.output = job.output;
  // A job refused before processing carries its reason. It returns at once, without opening the
  // file or touching the progress slot.
  if (!job.refusal.empty()) {
    result.error = job.refusal;
    return result;
  }
  // This records whether progress.Begin ran, so that progress.End is called only for a slot that
  // was begun, whichever path leaves the try block.
  bool begun = false;
  try {
    AudioInput in(job.input);
    if (in.Channels() != 2) {
      throw FileError(job.input + " has " + std::to_string(in.Channels()) +
                      (in.Channels() == 1 ? " channel" : " channels") +
                      ": only stereo files can be processed.");
    }
    // The output format follows from the output path's extension together with the input's own
    // format; nullopt means the extension is unknown.
    const std::optional<int> format = OutputFormatFor(job.output, in.Format());
    if (!format) {
      throw FileError(job.output + " has an extension no audio format is known for: use one of " +
                      KnownExtensionsText() + ".");
    }
    result.sampleRate = in.SampleRate();
    const std::int64_t start = SecondsToFrames(options.startSeconds, in.SampleRate());
    // This check runs only when the length is known; a negative Frames() means unknown. For a 10 s
    // file at 44100 Hz (441000 frames), --start 10 gives start 441000, which is past the end.
    if (start > 0 && in.Frames() >= 0 && start >= in.Frames()) {
      throw FileError(job.input + " is only " +
                      FormatTime(static_cast<double>(in.Frames()) / static_cast<double>(in.SampleRate())) +
                      " long: --start " + FormatTime(options.startSeconds) + " is past its end.");
    }
    // A file known to be empty is refused here; an empty stream of unknown length is caught after
    // streaming instead.
    if (in.Frames() == 0) {
      throw FileError(job.input + " holds no audio (0 frames): there is nothing to process.");
    }
    std::int64_t limit = -1;
    if (options.durationSeconds) {
      limit = SecondsToFrames(*options.durationSeconds, in.SampleRate());
      // A duration that converts to no whole frame would make an empty output, so it is refused.
      if (limit <= 0) {
        std::ostringstream seconds;
        seconds << *options.durationSeconds;
        throw FileError("--duration " + seconds.str() + " is shorter than one frame at " +
                        std::to_string(in.SampleRate()) + " Hz: there is nothing to process in " +
                        job.input + ".");
      }
    }
    // These are the frames left after the start, or -1 when the length is unknown.
    std::int64_t expected = in.Frames() >= 0 ? in.Frames() - start : -1;
    // The duration caps the expectation. For 441000 frames with start 44100, 396900 remain;
    // --duration 5 s at 44100 Hz gives limit 220500, so expected becomes 220500. With an unknown
    // length, the limit becomes the expectation.
    if (limit >= 0 && (expected < 0 || limit < expected)) expected = limit;

    // 16-bit PCM input runs through int16 sessions; everything else runs as 32-bit float.
    result.pcm16 = in.IsPcm16();
    EffectSession session(job.input, in.SampleRate(),
                          result.pcm16 ? SampleFormat::kPcm16 : SampleFormat::kFloat32,
                          options.parameters, options.drive);
    result.latency = session.Plan().latency;
    // The output is created only after the session has been built, so a session failure leaves no
    // output behind.
    AudioOutput out(job.output, *format, in.SampleRate(), options.force);
    // The skip comes after every check, so it only runs for a start that passed them.
    in.Skip(start);

    progress.Begin(slot, std::filesystem::path(job.input).filename().string(), expected);
    begun = true;
    // The factory captures this call's locals by reference, so sessions must be made only while
    // ProcessFile runs. Each one gets the same format, parameters and drive as the first session.
    const SessionFactory more = [&] {
      return std::make_unique<EffectSession>(job.input, in.SampleRate(),
                                             result.pcm16 ? SampleFormat::kPcm16 : SampleFormat::kFloat32,
                                             options.parameters, options.drive);
    };
    result.frames = result.pcm16
                        ? Stream<std::int16_t>(session, in, out, limit, expected, progress, slot, options.threads, more)
                        : Stream<float>(session, in, out, limit, expected, progress, slot, options.threads, more);
    // Even a stream that returned normally is treated as interrupted if Ctrl-C came meanwhile, so
    // a cut-short output is never committed.
    if (InterruptRequested()) throw Interrupted();
    // Zero frames can only arise here for an input of unknown length that turned out empty, or
    // that ended before --start.
    if (result.frames == 0) {
      const std::string where =
          start > 0 ? " holds no audio from --start " + FormatTime(options.startSeconds) + " on"
                    : std::string(" holds no audio (0 frames)");
      throw FileError(job.input + where + ": there is nothing to process.");
    }
    // The levels are read after Commit, and ok is set only once Commit has returned.
    out.Commit();
    result.peak = out.Levels().peak;
    result.clipped = out.Levels().clipped;
    result.nonFiniteInput = in.NonFiniteSamples();
    result.nonFiniteOutput = out.Levels().nonFinite;
    result.ok = true;
    // Non-finite samples are warnings through the progress channel; the file still counts as
    // processed.
    if (result.nonFiniteInput > 0) {
      progress.Error("warning: " + job.input + " holds " + std::to_string(result.nonFiniteInput) +
                     (result.nonFiniteInput == 1 ? " sample that is" : " samples that are") +
                     " not finite (NaN or infinity); processed as silence.");
    }
    if (result.nonFiniteOutput > 0) {
      progress.Error("warning: " + job.output + ": " + std::to_string(result.nonFiniteOutput) +
                     (result.nonFiniteOutput == 1 ? " sample of the effect's output was"
                                                  : " samples of the effect's output were") +
                     " not finite; written as silence.");
    }
  } catch (const Interrupted&) {
    result.interrupted = true;
    result.error = job.input + ": interrupted; no output was written.";
  } catch (const FileError& e) {
    // A read that Ctrl-C cut short fails like a damaged file: it was the
    // interruption.
    if (InterruptRequested()) {
      // Ctrl-C during a read can surface as a FileError, so the interrupt flag decides how the
      // error is reported.
      result.interrupted = true;
      result.error = job.input + ": interrupted; no output was written.";
    } else {
      result.error = e.what();
    }
  } catch (const std::bad_alloc&) {
    // Running out of memory becomes a per-file error instead of ending the whole run.
    result.error = job.input + ": there was not enough memory to process it.";
  }
  if (begun) progress.End(slot);
  // A failed file reports zero frames, so a partial count from an interrupted stream never appears
  // as work done.
  result.frames = result.ok ? result.frames : 0;
  return result;
}

}  // namespace corvane::cli
