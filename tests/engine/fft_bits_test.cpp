// The engine's FFT gives every bit of the plain routines it is built from:
// the recurrence run in every pass, k outermost, one butterfly at a time.
// Those routines are kept here as the reference, and both are compared on
// noise, on signed zeros and on values at the edges of the float range, at
// every power of two up to 16384 complex points (past the engine's tables).
#pragma GCC optimize("fp-contract=off")

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "engine/fft.h"

namespace {

constexpr double kTwoPi = 6.28318530717959;

void AdvanceTwiddle(float& wr, float& wi, float wpr, float wpi) {
  const float old = wr;
  wr = old * wpr - wi * wpi + old;
  wi = wi * wpr + old * wpi + wi;
}

void ReferenceComplexFFT(float* z, std::int32_t n, int sign) {
  const std::int32_t floats = 2 * n;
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

void ReferenceRealFFT(float* d, std::int32_t n, int sign) {
  const float c1 = 0.5f;
  float c2;
  float theta = static_cast<float>(kTwoPi / (2.0 * n));
  if (sign == 1) {
    c2 = -0.5f;
    ReferenceComplexFFT(d, n, 1);
  } else {
    c2 = 0.5f;
    theta = -theta;
  }
  const float half = static_cast<float>(std::sin(0.5 * theta));
  const float wpr = -2.0f * half * half;
  const float wpi = static_cast<float>(std::sin(static_cast<double>(theta)));
  float wr = 1.0f + wpr;
  float wi = wpi;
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
    ReferenceComplexFFT(d, n, -1);
  }
}

enum class Fill { kNoise, kSparse, kExtremes };

// Noise; noise with most values replaced by +0 or -0 (where signs of zero
// decide the sign of sums); or values from the float range's edges
// (subnormals, huge values that overflow to infinities and NaNs).
std::vector<float> Data(std::size_t count, Fill fill, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  std::uniform_int_distribution<int> pick(0, 9);
  std::vector<float> v(count);
  for (float& x : v) {
    x = noise(gen);
    if (fill == Fill::kSparse && pick(gen) < 8) x = pick(gen) < 5 ? 0.0f : -0.0f;
    if (fill == Fill::kExtremes) {
      const int p = pick(gen);
      if (p == 0) x *= std::numeric_limits<float>::denorm_min() * 100.0f;
      if (p == 1) x *= 3e38f;
      if (p == 2) x = -0.0f;
    }
  }
  return v;
}

// Same bits, or both NaN (a NaN's payload is not part of the result).
::testing::AssertionResult SameBits(const std::vector<float>& got, const std::vector<float>& want) {
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (std::isnan(got[i]) && std::isnan(want[i])) continue;
    std::uint32_t a, b;
    std::memcpy(&a, &got[i], 4);
    std::memcpy(&b, &want[i], 4);
    if (a != b) {
      return ::testing::AssertionFailure()
             << "position " << i << ": " << got[i] << " instead of " << want[i];
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST(FFTBits, ComplexTransformEqualsTheReferenceBitForBit) {
  for (std::int32_t n = 2; n <= 16384; n *= 2) {
    for (int sign : {+1, -1}) {
      for (Fill fill : {Fill::kNoise, Fill::kSparse, Fill::kExtremes}) {
        std::vector<float> got =
            Data(2 * static_cast<std::size_t>(n), fill, static_cast<unsigned>(n));
        std::vector<float> want = got;
        corvane::ComplexFFT(got.data(), n, sign);
        ReferenceComplexFFT(want.data(), n, sign);
        ASSERT_TRUE(SameBits(got, want)) << "n=" << n << " sign=" << sign << " fill=" << int(fill);
      }
    }
  }
}

TEST(FFTBits, RealTransformEqualsTheReferenceBitForBit) {
  for (std::int32_t n = 2; n <= 16384; n *= 2) {
    for (int sign : {+1, -1}) {
      for (Fill fill : {Fill::kNoise, Fill::kSparse, Fill::kExtremes}) {
        std::vector<float> got =
            Data(2 * static_cast<std::size_t>(n), fill, static_cast<unsigned>(3 * n));
        std::vector<float> want = got;
        corvane::RealFFT(got.data(), n, sign);
        ReferenceRealFFT(want.data(), n, sign);
        ASSERT_TRUE(SameBits(got, want)) << "n=" << n << " sign=" << sign << " fill=" << int(fill);
      }
    }
  }
}
