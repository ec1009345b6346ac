// Speed of the stages between the transforms: the spectral core's work on
// one frame (detection, phase test and application, Remove and Isolate),
// and the conversions of a buffer of interleaved stereo to planar floats
// and back (16-bit and float, 10240 frames, the command line's buffer).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "engine/fft.h"
#include "engine/smart_buffer.h"
#include "engine/spectral_core.h"

namespace {

// Packed spectra of one frame of a song-like mix: a harmonic line in the
// centre, noise on either side.
void MixSpectra(std::int32_t n, std::vector<float>& left, std::vector<float>& right) {
  std::mt19937 gen(2);
  std::uniform_real_distribution<float> noise(-0.1f, 0.1f);
  left.assign(static_cast<std::size_t>(n) + 2, 0.0f);
  right.assign(left.size(), 0.0f);
  for (std::int32_t t = 0; t < n; ++t) {
    double v = 0.0;
    for (int k = 1; k <= 12; ++k)
      v += std::sin(2.0 * std::numbers::pi * 220.0 * k * t / 44100.0) / k;
    left[static_cast<std::size_t>(t)] = static_cast<float>(0.15 * v) + noise(gen);
    right[static_cast<std::size_t>(t)] = static_cast<float>(0.15 * v) + noise(gen);
  }
  corvane::RealFFT(left.data(), n / 2, +1);
  corvane::RealFFT(right.data(), n / 2, +1);
}

void BM_SpectralCore(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  std::vector<float> left, right;
  MixSpectra(n, left, right);
  std::vector<float> l(left.size()), r(right.size());
  corvane::TSpectralCore core;
  corvane::TSpectralSettings settings;
  settings.isolate = state.range(1) != 0;
  const float rate = 44100.0f * static_cast<float>(n / 4096);
  for (auto _ : state) {
    std::copy(left.begin(), left.end(), l.begin());
    std::copy(right.begin(), right.end(), r.begin());
    core.ProcessSpectrum(l.data(), r.data(), n, settings, rate);
    benchmark::DoNotOptimize(l.data());
  }
  state.SetLabel(settings.isolate ? "isolate" : "remove");
}
BENCHMARK(BM_SpectralCore)->Args({4096, 0})->Args({4096, 1})->Args({8192, 0});

constexpr std::int32_t kFrames = 10240;

void BM_ConvertBuffer(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  std::mt19937 gen(3);
  std::uniform_real_distribution<float> noise(-0.9f, 0.9f);
  std::vector<float> floats(2 * kFrames);
  std::vector<std::int16_t> shorts(2 * kFrames);
  for (std::size_t i = 0; i < floats.size(); ++i) {
    floats[i] = noise(gen);
    shorts[i] = static_cast<std::int16_t>(floats[i] * 32767.0f);
  }
  void* data = kind == corvane::kSamplePcm16 ? static_cast<void*>(shorts.data())
                                             : static_cast<void*>(floats.data());
  corvane::tSmartBuffer buffer(true, kFrames);
  for (auto _ : state) {
    buffer.LoadFromInterleaved(data, kind, 2, kFrames, true);
    buffer.StoreToInterleaved(data, kind, 2, kFrames);
    benchmark::DoNotOptimize(data);
  }
  state.SetLabel(kind == corvane::kSamplePcm16 ? "16-bit in and out" : "float in and out");
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_ConvertBuffer)->Arg(corvane::kSamplePcm16)->Arg(corvane::kSampleFloat32);

}  // namespace
