// Audio files through libsndfile, streamed in buffers so that memory stays
// the same whatever the length. AudioInput reads any format libsndfile
// reads and tells a truncated or damaged file from a complete one; it opens
// a file once, never blocks opening a pipe that has no writer yet (it
// waits, watching for Ctrl-C), and turns samples that are not finite (NaN,
// infinities) into silence, counting them. AudioOutput writes through a
// SafeOutput, so a file appears only when complete; it never hands a
// non-finite sample to an encoder, and it does its own writing under
// libsndfile, so that every failed write (a full disk, a size limit) is
// seen with the system's reason, also where an encoder would not report it.
// One thread at a time per object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/safe_output.h"

typedef struct sf_private_tag SNDFILE;

namespace corvane::cli {

class AudioInput {
 public:
  // What may be opened: anything that can be read (a pipe is waited for),
  // or only a regular file (anything else is refused at once, unread).
  enum class Source { kAny, kRegularFile };

  // Opens and checks the header; throws FileError naming the file, or
  // Interrupted when Ctrl-C came while it waited for a pipe's writer.
  explicit AudioInput(std::string path, Source source = Source::kAny);
  ~AudioInput();
  AudioInput(const AudioInput&) = delete;
  AudioInput& operator=(const AudioInput&) = delete;

  const std::string& Path() const { return path_; }
  int Format() const { return format_; }
  int Channels() const { return channels_; }
  std::int64_t SampleRate() const { return sampleRate_; }
  // The length the file declares, or -1 when unknown: a pipe, or a regular
  // file whose end cannot be found (damaged or incomplete).
  std::int64_t Frames() const { return frames_; }
  // Whether it is a regular file (not a pipe or a device).
  bool IsRegularFile() const { return regular_; }
  // 16-bit PCM files are read as 16-bit samples, everything else as float.
  bool IsPcm16() const;
  // "WAV, signed 16-bit PCM"-style description of container and encoding.
  std::string Describe() const;

  // Skips `frames` frames (by seeking where possible). Throws FileError.
  void Skip(std::int64_t frames);
  // Reads up to `frames` interleaved frames; 0 at the end. A read error or
  // an end before the declared length throws FileError ("truncated").
  // Float samples that are not finite come back as 0 (silence).
  std::int64_t Read(std::int16_t* data, std::int64_t frames);
  std::int64_t Read(float* data, std::int64_t frames);
  // Samples read so far (not skipped) that were not finite.
  std::int64_t NonFiniteSamples() const { return nonFinite_; }

  // Proves that the declared length can be read: seeks to the last
  // `tailFrames` frames and reads them to the end. Throws FileError naming
  // the file when the length is unknown or the end cannot be reached (a
  // FLAC or MP3 file cut short keeps declaring its whole length). A file
  // of the codecs corvane writes is checked in a few milliseconds.
  void CheckEnd(std::int64_t tailFrames);

 private:
  std::int64_t Finish(std::int64_t got, std::int64_t wanted);
  void Close() noexcept;

  std::string path_;
  int fd_ = -1;
  SNDFILE* file_ = nullptr;
  std::int64_t nonFinite_ = 0;
  int format_ = 0;
  int channels_ = 0;
  std::int64_t sampleRate_ = 0;
  std::int64_t frames_ = -1;
  std::int64_t position_ = 0;
  bool regular_ = false;
};

// Peak and clipping figures of what was written.
struct OutputLevels {
  double peak = 0.0;           // largest magnitude, 1.0 = full scale
  std::int64_t clipped = 0;    // samples at or beyond full scale in an integer or lossy format
  std::int64_t nonFinite = 0;  // samples that were not finite and were written as silence
};

class AudioOutput {
 public:
  // Creates the temporary file and opens it for `format` (libsndfile format
  // code), stereo at `sampleRate`. Throws FileError naming `finalPath`.
  AudioOutput(const std::string& finalPath, int format, std::int64_t sampleRate, bool force);
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // Throw FileError when the samples could not be written. A float sample
  // that is not finite is written as 0.
  void Write(const std::int16_t* data, std::int64_t frames);
  void Write(const float* data, std::int64_t frames);
  // Completes the file and gives it its final name. Throws FileError.
  void Commit();

  const OutputLevels& Levels() const { return levels_; }
  // Whether the encoding keeps samples beyond full scale (float, double).
  bool KeepsBeyondFullScale() const { return floatFormat_; }
  const std::string& FinalPath() const { return out_.FinalPath(); }

  // The descriptor libsndfile writes through, and the first system error
  // a write or seek met (0: none).
  struct Channel {
    int fd = -1;
    int error = 0;
  };

 private:
  void Check(std::int64_t written, std::int64_t frames);
  [[noreturn]] void Fail(const std::string& what, const std::string& reason);

  SafeOutput out_;
  Channel channel_;
  SNDFILE* file_ = nullptr;
  std::string formatName_;
  bool floatFormat_ = false;
  OutputLevels levels_;
  std::vector<float> finite_;  // a copy with non-finite samples silenced
};

}  // namespace corvane::cli
