// Speed of the lifter: one frame through ApplyLifter at each frame length,
// and 512-frame buffers of 44.1 kHz stereo float through the transform with
// the lifter alone (centre stage off). The counter "realtime" is the
// real-time factor: seconds of audio processed per second of CPU time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "effect/corvane.h"
#include "engine/fft.h"
#include "engine/lifter.h"
#include "corvane/CorvaneX20.h"

namespace {

// Unpacked spectrum of a harmonic tone at 300 Hz with a little noise.
std::vector<float> ToneSpectrum(std::int32_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> noise(-0.01f, 0.01f);
  std::vector<float> x(static_cast<std::size_t>(n) + 2, 0.0f);
  for (std::int32_t t = 0; t < n; ++t) {
    double v = 0.0;
    for (int k = 1; k <= 40; ++k) v += std::sin(2.0 * std::numbers::pi * k * 300.0 * t / 44100.0) / k;
    x[static_cast<std::size_t>(t)] = static_cast<float>(0.2 * v) + noise(gen);
  }
  corvane::RealFFT(x.data(), n / 2, +1);
  corvane::UnpackNyquist(x.data(), n);
  return x;
}

void BM_ApplyLifter(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const float fs = 44100.0f * static_cast<float>(n / 4096);
  const std::vector<float> left = ToneSpectrum(n, 1), right = ToneSpectrum(n, 2);
  std::vector<float> l(left.size()), r(right.size()), envelope(static_cast<std::size_t>(n) + 4);
  const corvane::LifterSettings settings;
  for (auto _ : state) {
    std::copy(left.begin(), left.end(), l.begin());
    std::copy(right.begin(), right.end(), r.begin());
    benchmark::DoNotOptimize(corvane::ApplyLifter(l.data(), r.data(), n, fs, settings, envelope.data(),
                                                  n + 4));
  }
}

void BM_TransformLifterAlone(benchmark::State& state) {
  constexpr std::int32_t kFrames = 512;
  constexpr double kRate = 44100.0;
  corvane::TCorvane effect;
  CorvaneWaveFormat format{};
  format.wFormatTag = CORVANE_WAVE_FORMAT_IEEE_FLOAT;
  format.nChannels = 2;
  format.nSamplesPerSec = 44100;
  format.wBitsPerSample = 32;
  format.nBlockAlign = 8;
  format.nAvgBytesPerSec = 8 * 44100;
  effect.SetInputFormat(&format);
  effect.SetCentreEnabled(false);
  effect.SetLifterEnabled(true);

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
  state.counters["realtime"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kFrames / kRate, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_ApplyLifter)->Arg(4096)->Arg(8192)->Arg(16384);
BENCHMARK(BM_TransformLifterAlone)->MinTime(2.0);
