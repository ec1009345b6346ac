// Whole-file speed of the command-line processor: a 60 s stereo 44.1 kHz
// file through `corvane process`, as real-time factors, reading, processing
// and writing included: seconds of audio per second of the program's CPU
// time (counter realtime_cpu) and per second of wall time (realtime, the
// benchmark's own time; the one that counts for -j 2), with the program's
// peak resident memory (max_rss_mb). The refinement stage is timed beside
// the same runs without it, and its memory on a 10-minute file beside the
// 60 s one: it streams, so the two are the same. And a library run again:
// 10 000 files listed with --from-list, all done already or all missing,
// where planning and the completeness checks are the work (files per
// second).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 60;
constexpr int kLongSeconds = 600;

// A folder with the 60 s test files, made once per run of the benchmarks.
class BenchFiles {
 public:
  BenchFiles() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "corvane-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    Write(Pcm16(), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    Write(Float(), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  }
  ~BenchFiles() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string Pcm16() const { return dir_ + "/song16.wav"; }
  std::string Float() const { return dir_ + "/songf.wav"; }
  std::string Output() const { return dir_ + "/out.wav"; }
  // Ten minutes of 16-bit audio, written when first asked for.
  const std::string& Long() const {
    if (long_.empty()) {
      long_ = dir_ + "/long16.wav";
      Write(long_, SF_FORMAT_WAV | SF_FORMAT_PCM_16, kLongSeconds);
    }
    return long_;
  }

 private:
  // A mix like a song's: a harmonic line in the centre, noise-like parts
  // panned to the sides.
  static void Write(const std::string& path, int format, int seconds = kSeconds) {
    SF_INFO info = {};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) std::abort();
    std::minstd_rand random(1);
    std::vector<float> chunk(2 * kRate);
    for (int second = 0; second < seconds; ++second) {
      for (int i = 0; i < kRate; ++i) {
        const double t = second + static_cast<double>(i) / kRate;
        double voice = 0.0;
        for (int k = 1; k <= 12; ++k) voice += std::sin(2.0 * std::numbers::pi * 220.0 * k * t) / k;
        const double l = static_cast<double>(random()) / std::minstd_rand::max() - 0.5;
        const double r = static_cast<double>(random()) / std::minstd_rand::max() - 0.5;
        chunk[2 * i] = static_cast<float>(0.15 * voice + 0.2 * l);
        chunk[2 * i + 1] = static_cast<float>(0.15 * voice + 0.2 * r);
      }
      sf_writef_float(file, chunk.data(), kRate);
    }
    sf_close(file);
  }

  std::string dir_;
  mutable std::string long_;
};

const BenchFiles& Files() {
  static const BenchFiles files;
  return files;
}

// A listed library of small files, made once per run of the benchmarks:
// kListedFiles inputs of a tenth of a second, each with a complete output
// beside it (a copy: a stereo file of the input's rate and length), a list
// of them, and a list of as many files that do not exist.
constexpr int kListedFiles = 10000;

class ListedLibrary {
 public:
  ListedLibrary() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "corvane-bench-list-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    const std::string first = dir_ + "/song 0.wav";
    SF_INFO info = {};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(first.c_str(), SFM_WRITE, &info);
    if (file == nullptr) std::abort();
    std::vector<short> samples(2 * kRate / 10, 1000);
    sf_writef_short(file, samples.data(), kRate / 10);
    sf_close(file);
    std::string done;
    std::string missing;
    for (int i = 0; i < kListedFiles; ++i) {
      const std::string name = dir_ + "/song " + std::to_string(i);
      if (i > 0) std::filesystem::copy_file(first, name + ".wav");
      std::filesystem::copy_file(first, name + ".karaoke.wav");
      done += name + ".wav\n";
      missing += dir_ + "/missing/song " + std::to_string(i) + ".wav\n";
    }
    Write(Done(), done);
    Write(Missing(), missing);
  }
  ~ListedLibrary() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string Done() const { return dir_ + "/done.txt"; }
  std::string Missing() const { return dir_ + "/missing.txt"; }

 private:
  static void Write(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size()) std::abort();
    std::fclose(f);
  }
  std::string dir_;
};

struct RunTimes {
  double wall = 0.0;
  double cpu = 0.0;       // user and system time of the program
  double maxRssMb = 0.0;  // its peak resident memory
};

// Runs corvane with these arguments and returns its wall and CPU time in
// seconds. Its exit code must be `exitCode`; with `silent` its standard
// error goes nowhere.
RunTimes RunSeconds(std::vector<std::string> args, int exitCode = 0, bool silent = false) {
  args.insert(args.begin(), CORVANE_CLI_PATH);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (silent) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::abort();
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  struct rusage usage = {};
  ::wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != exitCode) std::abort();
  RunTimes times;
  times.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
  };
  times.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  times.maxRssMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return times;
}

void ProcessFile(benchmark::State& state, const std::string& input, int seconds,
                 std::vector<std::string> options) {
  std::vector<std::string> args = {"process", input, "-o", Files().Output(), "--force", "--quiet"};
  args.insert(args.end(), options.begin(), options.end());
  double cpu = 0.0;
  double rss = 0.0;
  for (auto _ : state) {
    const RunTimes times = RunSeconds(args);
    state.SetIterationTime(times.wall);
    cpu += times.cpu;
    rss = std::max(rss, times.maxRssMb);
  }
  const double audio = static_cast<double>(seconds) * static_cast<double>(state.iterations());
  state.counters["realtime"] = benchmark::Counter(audio, benchmark::Counter::kIsRate);
  state.counters["realtime_cpu"] = audio / cpu;
  state.counters["max_rss_mb"] = rss;
}

void ProcessWholeFile(benchmark::State& state, bool pcm16, std::vector<std::string> options) {
  ProcessFile(state, pcm16 ? Files().Pcm16() : Files().Float(), kSeconds, std::move(options));
}

void ProcessLongFile(benchmark::State& state, std::vector<std::string> options) {
  ProcessFile(state, Files().Long(), kLongSeconds, std::move(options));
}

// A library of kListedFiles files run again: all outputs complete (each
// input and output opened, its end read) or all inputs missing (planning
// and the failure of each). Planning used to compare every output with
// every input: 31 s for 1000 files, hours for tens of thousands.
void ListedFilesRunAgain(benchmark::State& state, bool allDone) {
  static const ListedLibrary library;
  double cpu = 0.0;
  for (auto _ : state) {
    const RunTimes times =
        RunSeconds({"process", "--from-list", allDone ? library.Done() : library.Missing(),
                    "--skip-existing", "--quiet"},
                   allDone ? 0 : 1, true);
    state.SetIterationTime(times.wall);
    cpu += times.cpu;
  }
  const double files = static_cast<double>(kListedFiles) * static_cast<double>(state.iterations());
  state.counters["files_per_s"] = benchmark::Counter(files, benchmark::Counter::kIsRate);
  state.counters["files_per_cpu_s"] = files / cpu;
}

BENCHMARK_CAPTURE(ListedFilesRunAgain, list_10000_all_complete, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(ListedFilesRunAgain, list_10000_all_missing, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK_CAPTURE(ProcessWholeFile, wav16_60s_remove, true,
                  std::vector<std::string>{"--preset", "default", "--balance", "off"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(ProcessWholeFile, wavfloat_60s_remove, false,
                  std::vector<std::string>{"--preset", "default", "--balance", "off"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(ProcessWholeFile, wavfloat_60s_isolate, false,
                  std::vector<std::string>{"--mode", "isolate", "--preset", "default", "--balance",
                                           "off"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(ProcessWholeFile, wavfloat_60s_remove_lifter, false,
                  std::vector<std::string>{"--lifter", "on", "--preset", "default", "--balance",
                                           "off"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
// The built-in karaoke preset with the balance correction's first pass,
// against the same preset without the first pass (no refinement).
BENCHMARK_CAPTURE(ProcessWholeFile, wavfloat_60s_karaoke_balance_auto, false,
                  std::vector<std::string>{"--refine", "off"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(ProcessWholeFile, wavfloat_60s_karaoke_balance_off, false,
                  std::vector<std::string>{"--balance", "off", "--refine", "off"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
// The refinement stage, on one core: each built-in preset of a mode as a
// user runs it (refined, the default), beside the same without refinement.
// A refined output takes the effect in both modes when its recipe reads
// both estimates, and the stage's transforms.
BENCHMARK_CAPTURE(ProcessWholeFile, wavfloat_60s_karaoke_refine_on, false,
                  std::vector<std::string>{"--refine", "on"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(ProcessWholeFile, wavfloat_60s_karaoke_refine_off, false,
                  std::vector<std::string>{"--refine", "off"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(ProcessWholeFile, wavfloat_60s_vocals_refine_on, false,
                  std::vector<std::string>{"--mode", "isolate", "--refine", "on"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(ProcessWholeFile, wavfloat_60s_vocals_refine_off, false,
                  std::vector<std::string>{"--mode", "isolate", "--refine", "off"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
// Memory does not grow with the length: a 10-minute 16-bit file, refined and
// not (max_rss_mb against the 60 s runs above).
BENCHMARK_CAPTURE(ProcessLongFile, wav16_600s_karaoke_refine_on,
                  std::vector<std::string>{"--refine", "on"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(ProcessLongFile, wav16_600s_karaoke_refine_off,
                  std::vector<std::string>{"--refine", "off"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(ProcessWholeFile, wav16_60s_isolate_lifter, true,
                  std::vector<std::string>{"--mode", "isolate", "--lifter", "on", "--preset",
                                           "default", "--balance", "off"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
// One file on both cores.
BENCHMARK_CAPTURE(ProcessWholeFile, wavfloat_60s_remove_j2, false,
                  std::vector<std::string>{"-j", "2", "--preset", "default", "--balance", "off"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
