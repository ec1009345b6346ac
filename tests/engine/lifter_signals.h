// Test signals for the lifter: harmonic tones, noise and their spectra in
// the unpacked layout of the forward transform.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "engine/fft.h"

namespace lifter_signals {

// The unpacked spectrum (n + 2 floats) of n samples.
inline std::vector<float> SpectrumOf(std::vector<float> samples) {
  const auto n = static_cast<std::int32_t>(samples.size());
  samples.resize(samples.size() + 2, 0.0f);
  corvane::RealFFT(samples.data(), n / 2, +1);
  corvane::UnpackNyquist(samples.data(), n);
  return samples;
}

// A Hann-windowed harmonic tone: every harmonic of f0 below fs / 2, the k-th
// at level 1/k with a fixed pseudo-random phase.
inline std::vector<float> HarmonicTone(int n, double fs, double f0, double level, unsigned seed) {
  constexpr double kPi = std::numbers::pi;
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> phase(0.0, 2.0 * kPi);
  std::vector<double> phases;
  for (int k = 1; k * f0 < fs / 2; ++k) phases.push_back(phase(gen));
  std::vector<float> x(n);
  for (int t = 0; t < n; ++t) {
    double v = 0.0;
    for (std::size_t k = 1; k <= phases.size(); ++k) {
      v += std::sin(2.0 * kPi * double(k) * f0 * t / fs + phases[k - 1]) / double(k);
    }
    const double window = 0.5 - 0.5 * std::cos(2.0 * kPi * t / n);
    x[t] = static_cast<float>(level * v * window);
  }
  return x;
}

inline std::vector<float> Noise(int n, unsigned seed, float amplitude = 1.0f) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> dist(-amplitude, amplitude);
  std::vector<float> v(n);
  for (auto& x : v) x = dist(gen);
  return v;
}

}  // namespace lifter_signals
