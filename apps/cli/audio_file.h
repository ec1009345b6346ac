// Audio files through libsndfile, streamed in buffers so that memory stays
// the same whatever the length. AudioInput reads any format libsndfile
// reads and tells a truncated or damaged file from a complete one;
// AudioOutput writes through a SafeOutput, so a file appears only when
// complete. One thread at a time per object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "safe_output.h"

typedef struct sf_private_tag SNDFILE;

namespace corvane::cli {

class AudioInput {
 public:
  // Opens and checks the header; throws FileError naming the file.
  explicit AudioInput(std::string path);
  ~AudioInput();
  AudioInput(const AudioInput&) = delete;
  AudioInput& operator=(const AudioInput&) = delete;

  const std::string& Path() const { return path_; }
  int Format() const { return format_; }
  int Channels() const { return channels_; }
  std::int64_t SampleRate() const { return sampleRate_; }
  // The length the file declares, or -1 when unknown (a pipe).
  std::int64_t Frames() const { return frames_; }
  // 16-bit PCM files are read as 16-bit samples, everything else as float.
  bool IsPcm16() const;
  // "WAV, signed 16-bit PCM"-style description of container and encoding.
  std::string Describe() const;

  // Skips `frames` frames (by seeking where possible). Throws FileError.
  void Skip(std::int64_t frames);
  // Reads up to `frames` interleaved frames; 0 at the end. A read error or
  // an end before the declared length throws FileError ("truncated").
  std::int64_t Read(std::int16_t* data, std::int64_t frames);
  std::int64_t Read(float* data, std::int64_t frames);

 private:
  std::int64_t Finish(std::int64_t got, std::int64_t wanted);

  std::string path_;
  SNDFILE* file_ = nullptr;
  int format_ = 0;
  int channels_ = 0;
  std::int64_t sampleRate_ = 0;
  std::int64_t frames_ = -1;
  std::int64_t position_ = 0;
};

// Peak and clipping figures of what was written.
struct OutputLevels {
  double peak = 0.0;            // largest magnitude, 1.0 = full scale
  std::int64_t clipped = 0;     // samples at or beyond full scale in an integer or lossy format
};

class AudioOutput {
 public:
  // Creates the temporary file and opens it for `format` (libsndfile format
  // code), stereo at `sampleRate`. Throws FileError naming `finalPath`.
  AudioOutput(const std::string& finalPath, int format, std::int64_t sampleRate, bool force);
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  void Write(const std::int16_t* data, std::int64_t frames);
  void Write(const float* data, std::int64_t frames);
  // Completes the file and gives it its final name. Throws FileError.
  void Commit();

  const OutputLevels& Levels() const { return levels_; }
  const std::string& FinalPath() const { return out_.FinalPath(); }

 private:
  void Check(std::int64_t written, std::int64_t frames);

  SafeOutput out_;
  SNDFILE* file_ = nullptr;
  bool floatFormat_ = false;
  OutputLevels levels_;
};

}  // namespace corvane::cli
