// Speed of the engine's FFT: the forward real transform of one frame of N
// samples (one complex transform of N/2 points and the split pass), and,
// when FFTW is installed, FFTW's single-precision real transform of the same
// N as a reference point (planned with FFTW_MEASURE, out of place).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/fft.h"

#if defined(CORVANE_HAVE_FFTW)
#  include <fftw3.h>
#endif

namespace {

std::vector<float> Noise(std::size_t n) {
  std::mt19937 gen(1);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  std::vector<float> v(n);
  for (float& x : v) x = dist(gen);
  return v;
}

void BM_RealFFTForward(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const std::vector<float> input = Noise(static_cast<std::size_t>(n) + 2);
  std::vector<float> data(input.size());
  for (auto _ : state) {
    std::copy(input.begin(), input.end(), data.begin());
    corvane::RealFFT(data.data(), n / 2, +1);
    benchmark::DoNotOptimize(data.data());
  }
}

void BM_RealFFTInverse(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const std::vector<float> input = Noise(static_cast<std::size_t>(n) + 2);
  std::vector<float> data(input.size());
  for (auto _ : state) {
    std::copy(input.begin(), input.end(), data.begin());
    corvane::RealFFT(data.data(), n / 2, -1);
    benchmark::DoNotOptimize(data.data());
  }
}

#if defined(CORVANE_HAVE_FFTW)
void BM_FFTWForwardReference(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  float* in = fftwf_alloc_real(static_cast<std::size_t>(n));
  fftwf_complex* out = fftwf_alloc_complex(static_cast<std::size_t>(n / 2 + 1));
  fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_MEASURE);
  const std::vector<float> input = Noise(static_cast<std::size_t>(n));
  for (auto _ : state) {
    std::copy(input.begin(), input.end(), in);
    fftwf_execute(plan);
    benchmark::DoNotOptimize(out);
  }
  fftwf_destroy_plan(plan);
  fftwf_free(out);
  fftwf_free(in);
}
BENCHMARK(BM_FFTWForwardReference)->Arg(4096)->Arg(8192)->Arg(16384);
#endif

}  // namespace

BENCHMARK(BM_RealFFTForward)->Arg(4096)->Arg(8192)->Arg(16384);
BENCHMARK(BM_RealFFTInverse)->Arg(4096)->Arg(8192)->Arg(16384);
