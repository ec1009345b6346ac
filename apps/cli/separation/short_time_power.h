// Short-time power spectra of stereo audio for the separation map: a Hann
// window of a power-of-two size and a radix-2 transform of the command
// line's own (the effect's transform is not used, so that the map measures
// the effect from outside). Both channels go through one complex transform
// (left as the real part, right as the imaginary part); the power of a bin
// is the sum of the two channels' powers. One thread at a time per object.
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

namespace corvane::cli {

class ShortTimePower {
 public:
  // `size`: the window length, a power of two from 16 to 65536.
  explicit ShortTimePower(int size);

  int Size() const { return size_; }
  int Bins() const { return size_ / 2 + 1; }

  // The power of bins 0 .. size/2 of one windowed frame of interleaved
  // stereo samples (`size` frames), left plus right.
  const std::vector<double>& Power(const float* interleaved);

  // The transform of one windowed frame with the left channel as the real
  // part and the right one as the imaginary part (`size` values). Bin k of
  // the channels: left (Z[k] + conj(Z[size-k])) / 2, right
  // (Z[k] - conj(Z[size-k])) / 2i.
  const std::vector<std::complex<double>>& Spectrum(const float* interleaved);

 private:
  void Transform();

  int size_;
  std::vector<double> window_;
  std::vector<std::complex<double>> twiddles_;
  std::vector<std::uint32_t> reversed_;
  std::vector<std::complex<double>> data_;
  std::vector<double> power_;
};

}  // namespace corvane::cli
