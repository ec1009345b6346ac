/*
 * Runs the built corvane binary as a child process with captured output and resource limits, and
 * reads and writes audio with libsndfile for the end-to-end tests. Spawn forks and execs the
 * binary with standard input from /dev/null and its output sent to files. FinishCorvane reaps the
 * child, kills it at a deadline, then reads and deletes the capture files. RunCorvane chains the
 * two with fresh temporary files, and the remaining helpers build deterministic signals, measure
 * levels and handle small text files and WAV headers.
 */
#include "support/cli_harness.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace corvane::clitest {
namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
  // mkdtemp replaces the trailing XXXXXX in place, so the string's own buffer becomes the folder's
  // path.
  std::string pattern = (fs::temp_directory_path() / "corvane-cli-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(path_, ec);
}

std::vector<std::string> ScratchDir::List() const {
  std::vector<std::string> names;
  // directory_iterator order is unspecified; the sort makes listings comparable between runs.
  for (const auto& entry : fs::directory_iterator(path_))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

pid_t Spawn(const std::vector<std::string>& args, const std::string& outFile,
            const std::string& errFile, const RunLimits& limits, const std::string& cwd) {
  // argv[0] is the binary's path, which execv also uses as the file to run; raw points into these
  // strings, so they must outlive it.
  std::vector<std::string> argv{CORVANE_CLI_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The pipe's read end is closed at once, so the child's standard output is a pipe with no
    // reader, and the file opened above stays empty.
    if (limits.standardOutputClosed) {
      int ends[2];
      // Exit codes 125, 126 and 127 mark a failed pipe, chdir and exec respectively in the child,
      // apart from whatever the program itself returns.
      if (::pipe(ends) != 0) ::_exit(125);
      ::close(ends[0]);
      out = ends[1];
    }
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // Signals as a shell leaves them, whatever this test program did with
    // its own (an ignored SIGPIPE would be inherited).
    ::signal(SIGPIPE, SIG_DFL);
    if (limits.fileSizeBytes >= 0) {
      // A full disk, as far as the program can tell: writes past the limit
      // fail with EFBIG instead of raising SIGXFSZ.
      ::signal(SIGXFSZ, SIG_IGN);
      // Soft and hard limits are both set, so the program cannot raise its own limit back.
      struct rlimit limit = {static_cast<rlim_t>(limits.fileSizeBytes),
                             static_cast<rlim_t>(limits.fileSizeBytes)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::execv(raw[0], raw.data());
    ::_exit(127);
  }
  return pid;
}

}  // namespace

pid_t StartCorvane(const std::vector<std::string>& args, const std::string& outFile,
                   const std::string& errFile, const RunLimits& limits) {
  return Spawn(args, outFile, errFile, limits, "");
}

RunResult FinishCorvane(pid_t pid, const std::string& outFile, const std::string& errFile,
                        double seconds) {
  RunResult result;
  int status = 0;
  struct rusage usage = {};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    // Without a time limit wait4 blocks; with one, WNOHANG lets the loop poll every 5 ms. usage
    // receives the child's resource use, including its peak memory.
    const pid_t done = ::wait4(pid, &status, seconds < 0.0 ? 0 : WNOHANG, &usage);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) break;
    // The deadline kills the child only once; timedOut stops a second kill while the loop goes on
    // waiting for it.
    if (seconds >= 0.0 && std::chrono::steady_clock::now() > deadline && !result.timedOut) {
      result.timedOut = true;
      ::kill(pid, SIGKILL);
      seconds = -1.0;  // now wait for it to go
    } else if (done == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // A signalled child gives exitCode -1 and its signal number; a normal exit gives its code and
  // signal 0.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  result.maxRssKb = usage.ru_maxrss;
  // The files are read only after the child is reaped, so they hold everything it wrote; they are
  // deleted afterwards.
  result.out = ReadText(outFile);
  result.err = ReadText(errFile);
  ::unlink(outFile.c_str());
  ::unlink(errFile.c_str());
  return result;
}

RunResult RunCorvane(const std::vector<std::string>& args, const RunLimits& limits,
                     const std::string& cwd) {
  // The captured output lives outside any folder a test inspects.
  char outName[] = "/tmp/corvane-cli-out-XXXXXX";
  // mkstemp creates each file and fills in its name; only the name is kept, and Spawn reopens the
  // file with O_TRUNC.
  char errName[] = "/tmp/corvane-cli-err-XXXXXX";
  ::close(::mkstemp(outName));
  ::close(::mkstemp(errName));
  const pid_t pid = Spawn(args, outName, errName, limits, cwd);
  return FinishCorvane(pid, outName, errName, limits.seconds);
}

void WriteAudio(const std::string& path, const Audio& audio, int format) {
  SF_INFO info = {};
  info.samplerate = audio.sampleRate;
  info.channels = audio.channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr)
    throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));
  // Clipping makes samples beyond ±1.0 saturate when converted to integer formats instead of
  // wrapping around.
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  sf_writef_float(file, audio.samples.data(), audio.Frames());
  sf_close(file);
}

Audio ReadAudio(const std::string& path) {
  SF_INFO info = {};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr)
    throw std::runtime_error("cannot read " + path + ": " + sf_strerror(nullptr));
  Audio audio;
  audio.sampleRate = info.samplerate;
  audio.channels = info.channels;
  audio.format = info.format;
  // Sized for the frame count the header claims, then cut to the frames actually read, so a file
  // shorter than its header yields fewer samples.
  audio.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
  const sf_count_t got = sf_readf_float(file, audio.samples.data(), info.frames);
  audio.samples.resize(static_cast<std::size_t>(got * info.channels));
  sf_close(file);
  return audio;
}

std::vector<std::int16_t> ReadPcm16(const std::string& path) {
  SF_INFO info = {};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) throw std::runtime_error("cannot read " + path);
  std::vector<std::int16_t> samples(static_cast<std::size_t>(info.frames * info.channels));
  const sf_count_t got = sf_readf_short(file, samples.data(), info.frames);
  samples.resize(static_cast<std::size_t>(got * info.channels));
  sf_close(file);
  return samples;
}

Audio Noise(int sampleRate, std::int64_t frames, int channels, float amplitude, unsigned seed) {
  Audio audio;
  audio.sampleRate = sampleRate;
  audio.channels = channels;
  std::mt19937 random(seed);
  audio.samples.resize(static_cast<std::size_t>(frames * channels));
  for (float& s : audio.samples) {
    // random() % 20001 gives 0..20000; dividing by 10000 and subtracting 1 maps it to -1..1 in
    // steps of 0.0001, e.g. 15000 becomes 0.5, before scaling by amplitude.
    s = amplitude * (static_cast<float>(random() % 20001) / 10000.0f - 1.0f);
  }
  return audio;
}

namespace {

Audio Tone(int sampleRate, std::int64_t frames, float leftGain, float rightGain) {
  Audio audio;
  audio.sampleRate = sampleRate;
  audio.channels = 2;
  audio.samples.resize(static_cast<std::size_t>(frames * 2));
  for (std::int64_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / sampleRate;
    double v = 0.0;
    // Ten harmonics of 300 Hz, the k-th at amplitude 1/k with a phase offset of k radians; e.g.
    // the 10th is 3 kHz at 0.1.
    for (int k = 1; k <= 10; ++k) v += std::sin(2.0 * std::numbers::pi * 300.0 * k * t + k) / k;
    audio.samples[2 * i] = static_cast<float>(0.2 * leftGain * v);
    audio.samples[2 * i + 1] = static_cast<float>(0.2 * rightGain * v);
  }
  return audio;
}

}  // namespace

Audio CentreTone(int sampleRate, std::int64_t frames) {
  return Tone(sampleRate, frames, 1.0f, 1.0f);
}
Audio LeftOnlyTone(int sampleRate, std::int64_t frames) {
  return Tone(sampleRate, frames, 1.0f, 0.0f);
}

double Rms(const Audio& audio, std::int64_t from, std::int64_t to, int channel) {
  double sum = 0.0;
  std::int64_t count = 0;
  for (std::int64_t i = from; i < to; ++i) {
    for (int c = 0; c < audio.channels; ++c) {
      if (channel >= 0 && c != channel) continue;
      const double s = audio.samples[static_cast<std::size_t>(i * audio.channels + c)];
      sum += s * s;
      ++count;
    }
  }
  // An empty range returns 0 instead of dividing by zero.
  return count > 0 ? std::sqrt(sum / static_cast<double>(count)) : 0.0;
}

// Amplitude ratio to decibels: 0.5 gives about -6.02 dB and 0.1 gives -20 dB.
double Db(double ratio) { return 20.0 * std::log10(ratio); }

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Pcm16StereoWavHeader(std::uint32_t frames) {
  auto le = [](std::string& s, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  const std::uint32_t dataBytes = frames * 4;
  std::string header = "RIFF";
  // The RIFF size counts everything after its own field: 36 bytes of WAVE tag, fmt chunk and data
  // header, plus the data.
  le(header, 36 + dataBytes, 4);
  header += "WAVEfmt ";
  le(header, 16, 4);
  // Format 1 (PCM), 2 channels, 44100 Hz, 176400 bytes per second, 4-byte blocks, 16 bits per
  // sample.
  le(header, 1, 2);
  le(header, 2, 2);
  le(header, 44100, 4);
  le(header, 44100 * 4, 4);
  le(header, 4, 2);
  le(header, 16, 2);
  header += "data";
  le(header, dataBytes, 4);
  return header;
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

}  // namespace corvane::clitest
