// corvane_lv2_bench: the LV2 plug-in's run() as a host calls it, through
// lilv, on the build's bundle. For host blocks of 32, 64, 256 and 1024
// frames at 44.1 kHz, with the lifter off and on, it runs a stream of noise
// and a centred harmonic tone through one instance, one run() per block's
// period as an audio thread would (or back to back), timing every run().
// It prints the mean, the 99.9th percentile and the worst wall time of a
// run() as a share of the block's period (the time the host has for it),
// the 99.9th percentile of the thread's CPU time per run(), and the CPU the
// thread spent as a share of one core. With --realtime the timing thread
// asks for the real-time scheduling class that audio hosts give their
// audio threads (SCHED_FIFO, as root), so that other work on the machine
// does not hold it up; without it, on a loaded machine, the wall-time tails
// show the scheduler more than the plug-in. The load average is printed
// before and after.
//   corvane_lv2_bench [--seconds S] [--realtime] [--back-to-back]
// (S: audio per case, 10 by default.) Main thread only.
#include <lilv/lilv.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "apps/lv2/lv2_ports.h"
#include "params/parameters.h"

namespace {

constexpr const char* kUri = corvane::lv2::kPluginUri;
constexpr std::uint32_t kFirstControl = corvane::lv2::kFirstControlPort;
constexpr std::uint32_t kControls = static_cast<std::uint32_t>(corvane::kParameterCount);
constexpr std::uint32_t kLatencyPort = corvane::lv2::kPortLatency;
constexpr std::uint32_t kLifterPort =
    kFirstControl + static_cast<std::uint32_t>(corvane::kParamEnableLifter);
constexpr int kRate = 44100;

double Seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// The machine's CPU time so far and the part of it that the hypervisor of
// a virtual machine gave to others (steal), in clock ticks.
struct CpuTicks {
  double total = 0.0;
  double steal = 0.0;
};
CpuTicks ReadCpuTicks() {
  std::ifstream in("/proc/stat");
  std::string label;
  in >> label;
  CpuTicks ticks;
  for (int field = 0; field < 8; ++field) {
    double value = 0.0;
    if (!(in >> value)) break;
    ticks.total += value;
    if (field == 7) ticks.steal = value;
  }
  return ticks;
}

// Noise in both channels and a centred tone with harmonics, planar.
void MakeStream(std::size_t frames, std::vector<float>& left, std::vector<float>& right) {
  left.resize(frames);
  right.resize(frames);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> noise(-0.2f, 0.2f);
  for (std::size_t i = 0; i < frames; ++i) {
    double tone = 0.0;
    for (int h = 1; h <= 8; ++h) {
      tone +=
          0.3 / h * std::sin(2.0 * std::numbers::pi * 220.0 * h * static_cast<double>(i) / kRate);
    }
    left[i] = static_cast<float>(tone) + noise(random);
    right[i] = static_cast<float>(tone) + noise(random);
  }
}

struct Figures {
  double meanShare = 0.0;
  double p999Share = 0.0;
  double worstShare = 0.0;
  double p999CpuShare = 0.0;
  double cpuShare = 0.0;
  float latency = 0.0f;
};

// The value below which 99.9 % of the values lie.
double Percentile999(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const auto at =
      static_cast<std::size_t>(std::ceil(0.999 * static_cast<double>(values.size()))) - 1;
  return values[at];
}

void SleepUntil(double when) {
  timespec t{};
  t.tv_sec = static_cast<time_t>(when);
  t.tv_nsec = static_cast<long>((when - static_cast<double>(t.tv_sec)) * 1e9);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) != 0) {
  }
}

bool RunCase(const LilvPlugin* plugin, std::uint32_t block, bool lifter, bool paced,
             const std::vector<float>& left, const std::vector<float>& right, Figures& figures) {
  LilvInstance* instance = lilv_plugin_instantiate(plugin, kRate, nullptr);
  if (instance == nullptr) return false;
  // Every control at its default, as the description gives it.
  std::vector<float> minimum(lilv_plugin_get_num_ports(plugin)), maximum(minimum.size()),
      defaults(minimum.size());
  lilv_plugin_get_port_ranges_float(plugin, minimum.data(), maximum.data(), defaults.data());
  float controls[kControls];
  for (std::uint32_t i = 0; i < kControls; ++i) controls[i] = defaults[kFirstControl + i];
  controls[kLifterPort - kFirstControl] = lifter ? 1.0f : 0.0f;
  std::vector<float> inLeft(block), inRight(block), outLeft(block), outRight(block);
  float latency = 0.0f;
  lilv_instance_connect_port(instance, 0, inLeft.data());
  lilv_instance_connect_port(instance, 1, inRight.data());
  lilv_instance_connect_port(instance, 2, outLeft.data());
  lilv_instance_connect_port(instance, 3, outRight.data());
  for (std::uint32_t i = 0; i < kControls; ++i)
    lilv_instance_connect_port(instance, kFirstControl + i, &controls[i]);
  lilv_instance_connect_port(instance, kLatencyPort, &latency);
  lilv_instance_activate(instance);

  const double period = static_cast<double>(block) / kRate;
  const std::size_t runs = left.size() / block;
  std::vector<double> times;
  std::vector<double> cpuTimes;
  times.reserve(runs);
  cpuTimes.reserve(runs);
  double cpu = 0.0;
  double next = Seconds(CLOCK_MONOTONIC);
  for (std::size_t r = 0; r < runs; ++r) {
    std::memcpy(inLeft.data(), left.data() + r * block, block * sizeof(float));
    std::memcpy(inRight.data(), right.data() + r * block, block * sizeof(float));
    // The next block is due one period after the last.
    if (paced) {
      next += period;
      SleepUntil(next);
    }
    const double cpuStart = Seconds(CLOCK_THREAD_CPUTIME_ID);
    const double start = Seconds(CLOCK_MONOTONIC);
    lilv_instance_run(instance, block);
    times.push_back(Seconds(CLOCK_MONOTONIC) - start);
    cpuTimes.push_back(Seconds(CLOCK_THREAD_CPUTIME_ID) - cpuStart);
    cpu += cpuTimes.back();
  }
  lilv_instance_deactivate(instance);
  lilv_instance_free(instance);

  double sum = 0.0;
  for (double t : times) sum += t;
  figures.meanShare = sum / static_cast<double>(times.size()) / period;
  figures.p999Share = Percentile999(times) / period;
  figures.worstShare = *std::max_element(times.begin(), times.end()) / period;
  figures.p999CpuShare = Percentile999(cpuTimes) / period;
  figures.cpuShare = cpu / (static_cast<double>(runs) * period);
  figures.latency = latency;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 10.0;
  bool realtime = false;
  bool paced = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (std::strcmp(argv[i], "--realtime") == 0) {
      realtime = true;
    } else if (std::strcmp(argv[i], "--back-to-back") == 0) {
      paced = false;
    } else {
      std::fprintf(stderr,
                   "usage: corvane_lv2_bench [--seconds S] [--realtime] [--back-to-back]\n");
      return 2;
    }
  }
  if (!(seconds >= 1.0)) seconds = 1.0;
  std::string scheduling = "normal scheduling";
  if (realtime) {
    sched_param param{};
    param.sched_priority = 50;
    if (sched_setscheduler(0, SCHED_FIFO, &param) == 0) {
      scheduling = "real-time scheduling (SCHED_FIFO 50)";
    } else {
      scheduling =
          std::string("normal scheduling (real-time refused: ") + std::strerror(errno) + ")";
    }
  }
  setenv("LV2_PATH", CORVANE_LV2_DIR, 1);
  LilvWorld* world = lilv_world_new();
  lilv_world_load_all(world);
  LilvNode* uri = lilv_new_uri(world, kUri);
  const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
  lilv_node_free(uri);
  if (plugin == nullptr) {
    std::fprintf(stderr, "corvane_lv2_bench: %s is not in %s\n", kUri, CORVANE_LV2_DIR);
    lilv_world_free(world);
    return 1;
  }
  const CpuTicks ticksBefore = ReadCpuTicks();
  std::vector<float> left, right;
  MakeStream(static_cast<std::size_t>(seconds * kRate), left, right);

  std::printf("run() of %s at %d Hz, %.0f s of audio per case, %s, %s; load average %s\n", kUri,
              kRate, seconds, paced ? "one run() per period" : "back to back", scheduling.c_str(),
              LoadAverage().c_str());
  std::printf("%-7s %6s %10s %8s %8s %8s %10s %8s\n", "lifter", "block", "period", "mean", "99.9%",
              "worst", "99.9% CPU", "CPU");
  int status = 0;
  Figures at64[2];
  for (bool lifter : {false, true}) {
    for (std::uint32_t block : {32u, 64u, 256u, 1024u}) {
      Figures f;
      if (!RunCase(plugin, block, lifter, paced, left, right, f)) {
        std::fprintf(stderr, "corvane_lv2_bench: the plug-in could not be instantiated\n");
        status = 1;
        continue;
      }
      if (block == 64) at64[lifter ? 1 : 0] = f;
      std::printf("%-7s %6u %7.2f ms %7.1f%% %7.1f%% %7.1f%% %9.1f%% %7.1f%%\n",
                  lifter ? "on" : "off", block, 1e3 * block / kRate, 100.0 * f.meanShare,
                  100.0 * f.p999Share, 100.0 * f.worstShare, 100.0 * f.p999CpuShare,
                  100.0 * f.cpuShare);
      std::fflush(stdout);
    }
  }
  std::printf(
      "mean, 99.9%% and worst: a run()'s wall time as a share of the block's period; 99.9%% CPU: "
      "the same of its CPU time; CPU: the thread's CPU time as a share of one core\n");
  const CpuTicks ticksAfter = ReadCpuTicks();
  const double total = ticksAfter.total - ticksBefore.total;
  std::printf(
      "latency reported: %.0f frames; load average afterwards %s; the hypervisor took %.0f%% of "
      "the machine's CPU time meanwhile (steal)\n",
      at64[0].latency, LoadAverage().c_str(),
      total > 0.0 ? 100.0 * (ticksAfter.steal - ticksBefore.steal) / total : 0.0);
  for (int lifter = 0; lifter < 2; ++lifter) {
    const Figures& f = at64[lifter];
    std::printf(
        "targets at 64 frames, lifter %s: mean %.1f%% of one core (10%%: %s), 99.9th percentile "
        "%.1f%% of the period (50%%: %s)\n",
        lifter ? "on" : "off", 100.0 * f.cpuShare, f.cpuShare <= 0.10 ? "met" : "missed",
        100.0 * f.p999Share, f.p999Share <= 0.50 ? "met" : "missed");
  }
  lilv_world_free(world);
  return status;
}
