// Speed of the lifter: one frame through ApplyLifter at each frame length.
// (The transform with the lifter alone is measured with the other
// transform cases.)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "engine/fft.h"
#include "engine/lifter.h"

namespace {

// Unpacked spectrum of a harmonic tone at 300 Hz with a little noise.
std::vector<float> ToneSpectrum(std::int32_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> noise(-0.01f, 0.01f);
  std::vector<float> x(static_cast<std::size_t>(n) + 2, 0.0f);
  for (std::int32_t t = 0; t < n; ++t) {
    double v = 0.0;
    for (int k = 1; k <= 40; ++k)
      v += std::sin(2.0 * std::numbers::pi * k * 300.0 * t / 44100.0) / k;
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
  const corvane::TLifterSettings settings;
  corvane::platform::TRandomGenerator generator(0);
  for (auto _ : state) {
    std::copy(left.begin(), left.end(), l.begin());
    std::copy(right.begin(), right.end(), r.begin());
    benchmark::DoNotOptimize(corvane::ApplyLifter(l.data(), r.data(), n, fs, settings,
                                                  envelope.data(), n + 4, generator));
  }
}

}  // namespace

BENCHMARK(BM_ApplyLifter)->Arg(4096)->Arg(8192)->Arg(16384);
