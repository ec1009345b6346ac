// Helpers for the end-to-end tests of the `corvane` program: a scratch
// folder per test, running the built binary with captured output, and small
// audio files written and read with libsndfile.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::clitest {

// A fresh folder under the system's temporary folder, removed afterwards.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // The names in the folder, sorted (hidden ones included).
  std::vector<std::string> List() const;

 private:
  std::string path_;
};

struct RunResult {
  int exitCode = -1;      // -1 when ended by a signal
  int signal = 0;         // the signal that ended it, or 0
  bool timedOut = false;  // killed after the run's time limit
  std::string out;        // standard output
  std::string err;        // standard error
  long maxRssKb = 0;      // peak resident memory of the run
};

struct RunLimits {
  std::int64_t fileSizeBytes = -1;  // RLIMIT_FSIZE for the run, -1 for none
  double seconds = -1.0;            // killed when it runs longer, -1 for no limit
  // Standard output is a pipe whose reader has gone (`corvane ... | head
  // -c 0`); it is not captured.
  bool standardOutputClosed = false;
};

// Runs the built corvane with these arguments (no shell), in `cwd` when given.
RunResult RunCorvane(const std::vector<std::string>& args, const RunLimits& limits = {},
                     const std::string& cwd = "");

// Starts corvane and returns at once; FinishCorvane waits for it, at most
// `seconds` when that is not negative (then it kills it).
pid_t StartCorvane(const std::vector<std::string>& args, const std::string& outFile,
                   const std::string& errFile, const RunLimits& limits = {});
RunResult FinishCorvane(pid_t pid, const std::string& outFile, const std::string& errFile,
                        double seconds = -1.0);

// Audio in memory: interleaved samples, float scale (1.0 = full scale).
struct Audio {
  int sampleRate = 0;
  int channels = 0;
  int format = 0;  // libsndfile format code
  std::vector<float> samples;
  std::int64_t Frames() const {
    return channels > 0 ? static_cast<std::int64_t>(samples.size()) / channels : 0;
  }
};

// Writes `audio` with the given libsndfile format (e.g. WAV | PCM_16).
void WriteAudio(const std::string& path, const Audio& audio, int format);
Audio ReadAudio(const std::string& path);
// 16-bit files sample for sample.
std::vector<std::int16_t> ReadPcm16(const std::string& path);
// The 44-byte header of a 16-bit stereo WAV file at 44.1 kHz that claims
// `frames` frames, for a stream that is cut short or stalls after it.
std::string Pcm16StereoWavHeader(std::uint32_t frames);

// Deterministic test signals, interleaved stereo unless said otherwise.
Audio Noise(int sampleRate, std::int64_t frames, int channels, float amplitude, unsigned seed);
// A harmonic tone with harmonics from 300 Hz to about 3 kHz, the same in
// both channels (centre) or in the left channel only (side).
Audio CentreTone(int sampleRate, std::int64_t frames);
Audio LeftOnlyTone(int sampleRate, std::int64_t frames);

// Root-mean-square level of frames [from, to) of one channel (or both: -1).
double Rms(const Audio& audio, std::int64_t from, std::int64_t to, int channel = -1);
double Db(double ratio);

std::string ReadText(const std::string& path);
void WriteText(const std::string& path, const std::string& text);
bool Exists(const std::string& path);

}  // namespace corvane::clitest
