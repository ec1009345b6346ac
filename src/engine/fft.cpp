#include "fft.h"

#include <cmath>
#include <utility>

namespace corvane {
namespace {

constexpr double kTwoPi = 6.28318530717959;

// One step of the twiddle recurrence: w := w * (1 + wp), all in floats.
inline void AdvanceTwiddle(float& wr, float& wi, float wpr, float wpi) {
  const float old = wr;
  wr = old * wpr - wi * wpi + old;
  wi = wi * wpr + old * wpi + wi;
}

}  // namespace

void ComplexFFT(float* z, std::int32_t n, int sign) {
  const std::int32_t floats = 2 * n;
  // Bit-reversed order of the complex values.
  std::int32_t j = 0;
  for (std::int32_t i = 0; i < floats; i += 2) {
    if (j > i) {
      std::swap(z[j], z[i]);
      std::swap(z[j + 1], z[i + 1]);
    }
    std::int32_t m = n;
    while (m >= 2 && j >= m) {
      j -= m;
      m >>= 1;
    }
    j += m;
  }
  // Danielson-Lanczos passes; mmax is twice the span in complex values.
  for (std::int32_t mmax = 2; floats > mmax; mmax *= 2) {
    const std::int32_t step = 2 * mmax;
    const float theta = static_cast<float>(sign * (kTwoPi / mmax));
    const float half = static_cast<float>(std::sin(0.5 * theta));
    const float wpr = -2.0f * half * half;
    const float wpi = static_cast<float>(std::sin(static_cast<double>(theta)));
    float wr = 1.0f;
    float wi = 0.0f;
    for (std::int32_t m = 0; m < mmax; m += 2) {
      for (std::int32_t i = m; i < floats; i += step) {
        const std::int32_t k = i + mmax;
        const float tr = wr * z[k] - wi * z[k + 1];
        const float ti = wr * z[k + 1] + wi * z[k];
        z[k] = z[i] - tr;
        z[k + 1] = z[i + 1] - ti;
        z[i] += tr;
        z[i + 1] += ti;
      }
      AdvanceTwiddle(wr, wi, wpr, wpi);
    }
  }
}

void RealFFT(float* d, std::int32_t n, int sign) {
  const float c1 = 0.5f;
  float c2;
  float theta = static_cast<float>(kTwoPi / (2.0 * n));
  if (sign == 1) {
    c2 = -0.5f;
    ComplexFFT(d, n, 1);
  } else {
    c2 = 0.5f;
    theta = -theta;
  }
  const float half = static_cast<float>(std::sin(0.5 * theta));
  const float wpr = -2.0f * half * half;
  const float wpi = static_cast<float>(std::sin(static_cast<double>(theta)));
  float wr = 1.0f + wpr;
  float wi = wpi;
  // Pair bin k with bin n - k; bin n/2 keeps its value.
  for (std::int32_t k = 1; k < n / 2; ++k) {
    const std::int32_t i1 = 2 * k;
    const std::int32_t i2 = i1 + 1;
    const std::int32_t i3 = 2 * (n - k);
    const std::int32_t i4 = i3 + 1;
    const float h1r = c1 * (d[i1] + d[i3]);
    const float h1i = c1 * (d[i2] - d[i4]);
    const float h2r = -c2 * (d[i2] + d[i4]);
    const float h2i = c2 * (d[i1] - d[i3]);
    d[i1] = h1r + wr * h2r - wi * h2i;
    d[i2] = h1i + wr * h2i + wi * h2r;
    d[i3] = h1r - wr * h2r + wi * h2i;
    d[i4] = -h1i + wr * h2i + wi * h2r;
    AdvanceTwiddle(wr, wi, wpr, wpi);
  }
  const float a = d[0];
  const float b = d[1];
  if (sign == 1) {
    d[0] = a + b;
    d[1] = a - b;
  } else {
    d[0] = c1 * (a + b);
    d[1] = c1 * (a - b);
    ComplexFFT(d, n, -1);
  }
}

void UnpackNyquist(float* aData, std::int32_t aM) {
  aData[aM] = aData[1];
  aData[aM + 1] = 0.0f;
  aData[1] = 0.0f;
}

void PackNyquist(float* aData, std::int32_t aM) { aData[1] = aData[aM]; }

}  // namespace corvane
