/*
 * Computes windowed power spectra of interleaved stereo frames with an in-place iterative radix-2
 * transform. Its window, twiddles and bit-reversal order are precomputed once per size. Power runs
 * Spectrum, then folds the complex bins into per-bin power.
 */
#include "separation/short_time_power.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace corvane::cli {

ShortTimePower::ShortTimePower(int size) : size_(size) {
  if (size < 16 || size > 65536 || (size & (size - 1)) != 0) {
    throw std::invalid_argument("ShortTimePower: the size must be a power of two from 16 to 65536");
  }
  const auto n = static_cast<std::size_t>(size);
  window_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Dividing by n rather than n - 1 gives the periodic Hann window, whose first sample is zero.
    window_[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                      static_cast<double>(n));
  }
  twiddles_.resize(n / 2);
  for (std::size_t i = 0; i < n / 2; ++i) {
    twiddles_[i] =
        std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n));
  }
  int bits = 0;
  while ((1 << bits) < size) ++bits;
  reversed_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t r = 0;
    // Bit b of i goes to bit bits-1-b: for size 16, index 1 (0001) maps to 8 (1000).
    for (int b = 0; b < bits; ++b)
      r |= ((static_cast<std::uint32_t>(i) >> b) & 1u) << (bits - 1 - b);
    reversed_[i] = r;
  }
  data_.resize(n);
  power_.resize(n / 2 + 1);
}

void ShortTimePower::Transform() {
  const std::size_t n = data_.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i < reversed_[i]) std::swap(data_[i], data_[reversed_[i]]);
  }
  for (std::size_t half = 1; half < n; half *= 2) {
    // At each stage the butterflies of width 2*half use every stride-th twiddle: for n 16 and half
    // 2, twiddles 0 and 4.
    const std::size_t stride = n / (2 * half);
    for (std::size_t start = 0; start < n; start += 2 * half) {
      for (std::size_t k = 0; k < half; ++k) {
        const std::complex<double> t = twiddles_[k * stride] * data_[start + k + half];
        data_[start + k + half] = data_[start + k] - t;
        data_[start + k] += t;
      }
    }
  }
}

const std::vector<std::complex<double>>& ShortTimePower::Spectrum(const float* interleaved) {
  const std::size_t n = data_.size();
  for (std::size_t i = 0; i < n; ++i) {
    data_[i] = {window_[i] * interleaved[2 * i], window_[i] * interleaved[2 * i + 1]};
  }
  Transform();
  return data_;
}

const std::vector<double>& ShortTimePower::Power(const float* interleaved) {
  const std::size_t n = data_.size();
  Spectrum(interleaved);
  // Z = L + iR: |L_k|^2 + |R_k|^2 = (|Z_k|^2 + |Z_(n-k)|^2) / 2.
  for (std::size_t k = 0; k <= n / 2; ++k) {
    // (n - k) % n maps bin 0 to itself, and bin n/2 pairs with itself as well.
    power_[k] = 0.5 * (std::norm(data_[k]) + std::norm(data_[(n - k) % n]));
  }
  return power_;
}

}  // namespace corvane::cli
