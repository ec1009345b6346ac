// Speed of the transform entry: 512-frame buffers of 44.1 kHz stereo float
// through TCorvane::TransformInPlace, with the centre stage, both stages,
// and the lifter alone. The counter "realtime" is the
// real-time factor: seconds of audio processed per second of CPU time.
#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <vector>

#include "effect/corvane.h"

namespace {

constexpr std::int32_t kFrames = 512;
constexpr double kRate = 44100.0;

void TransformBuffers(benchmark::State& state, bool centre, bool lifter) {
  corvane::TCorvane effect;
  std::array<unsigned char, 18> format{};
  format[0] = 3;     // IEEE float
  format[2] = 2;     // stereo
  format[4] = 0x44;  // 44100 Hz
  format[5] = 0xAC;
  format[14] = 32;
  effect.SetInputFormat(format.data());
  effect.SetCentreEnabled(centre);
  effect.SetLifterEnabled(lifter);

  std::mt19937 gen(1);
  std::uniform_real_distribution<float> noise(-0.3f, 0.3f);
  std::vector<float> input(2 * kFrames * 64);
  for (float& x : input) x = noise(gen);
  std::vector<float> buffer(2 * kFrames);

  // The first buffers choose the mode and size every buffer.
  for (int i = 0; i < 32; ++i) effect.TransformInPlace(buffer.data(), kFrames);

  std::size_t chunk = 0;
  for (auto _ : state) {
    std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(chunk * 2 * kFrames), 2 * kFrames,
                buffer.begin());
    effect.TransformInPlace(buffer.data(), kFrames);
    benchmark::DoNotOptimize(buffer.data());
    chunk = (chunk + 1) % 64;
  }
  // Divided by the CPU time of the run: audio seconds per CPU second.
  state.counters["realtime"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kFrames / kRate, benchmark::Counter::kIsRate);
}

void BM_TransformCentre(benchmark::State& state) { TransformBuffers(state, true, false); }
void BM_TransformCentreAndLifter(benchmark::State& state) { TransformBuffers(state, true, true); }
void BM_TransformLifterAlone(benchmark::State& state) { TransformBuffers(state, false, true); }

}  // namespace

BENCHMARK(BM_TransformCentre)->MinTime(2.0);
BENCHMARK(BM_TransformCentreAndLifter)->MinTime(2.0);
BENCHMARK(BM_TransformLifterAlone)->MinTime(2.0);
