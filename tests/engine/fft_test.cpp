/*
 * Checks the FFT routines against a direct double-precision transform. The complex transform is
 * tested at power-of-two sizes in both directions. The real transform is checked for its packed
 * layout, with DC at position 0 and the Nyquist value at position 1, and for forward-then-inverse
 * scaling. Constant and impulse inputs are also checked, as is the Nyquist unpack/pack pair.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "engine/fft.h"

using namespace corvane;

namespace {

// The transform by its definition, in double precision.
std::vector<std::complex<double>> Dft(const std::vector<std::complex<double>>& x, int sign) {
  const std::size_t n = x.size();
  std::vector<std::complex<double>> out(n);
  for (std::size_t k = 0; k < n; ++k) {
    for (std::size_t t = 0; t < n; ++t) {
      // Reducing t * k modulo n keeps the angle below 2 pi, so large products lose no precision in
      // the cosine and sine.
      out[k] +=
          x[t] * std::polar(1.0, sign * 2.0 * std::numbers::pi * double(t * k % n) / double(n));
    }
  }
  return out;
}

std::vector<float> Noise(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  std::vector<float> v(n);
  for (auto& x : v) x = dist(gen);
  return v;
}

}  // namespace

class ComplexFFTSizes : public ::testing::TestWithParam<int> {};

TEST_P(ComplexFFTSizes, MatchesTheDefinitionInBothDirections) {
  const int n = GetParam();
  for (int sign : {+1, -1}) {
    // Holds n interleaved real/imaginary pairs, with a seed that differs for each size.
    std::vector<float> data = Noise(2 * n, 7 + n);
    std::vector<std::complex<double>> x(n);
    for (int t = 0; t < n; ++t) x[t] = {data[2 * t], data[2 * t + 1]};
    const auto expected = Dft(x, sign);
    ComplexFFT(data.data(), n, sign);
    for (int k = 0; k < n; ++k) {
      // Rounding error grows with the number of terms summed, so the tolerance scales with n.
      EXPECT_NEAR(data[2 * k], expected[k].real(), 1e-4 * n) << "k=" << k;
      EXPECT_NEAR(data[2 * k + 1], expected[k].imag(), 1e-4 * n) << "k=" << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(PowersOfTwo, ComplexFFTSizes, ::testing::Values(2, 4, 8, 64, 256));

TEST(RealFFT, PackedSpectrumMatchesTheDefinition) {
  const int m = 128;
  std::vector<float> data = Noise(m, 3);
  std::vector<std::complex<double>> x(data.begin(), data.end());
  const auto expected = Dft(x, +1);
  RealFFT(data.data(), m / 2, +1);
  EXPECT_NEAR(data[0], expected[0].real(), 1e-4);
  // In the packed layout, position 1 holds the real Nyquist value, not the imaginary part of DC.
  EXPECT_NEAR(data[1], expected[m / 2].real(), 1e-4);
  for (int k = 1; k < m / 2; ++k) {
    EXPECT_NEAR(data[2 * k], expected[k].real(), 1e-4) << k;
    EXPECT_NEAR(data[2 * k + 1], expected[k].imag(), 1e-4) << k;
  }
}

TEST(RealFFT, ForwardThenInverseGivesNTimesTheSequence) {
  for (int m : {4, 16, 4096, 16384}) {
    const std::vector<float> original = Noise(m, m);
    std::vector<float> data = original;
    RealFFT(data.data(), m / 2, +1);
    RealFFT(data.data(), m / 2, -1);
    // The round trip is unnormalised: RealFFT is called with m / 2, and the result comes back m /
    // 2 times the input.
    const float n = m / 2.0f;
    for (int t = 0; t < m; ++t)
      ASSERT_NEAR(data[t] / n, original[t], 2e-5f) << "m=" << m << " t=" << t;
  }
}

TEST(RealFFT, ConstantAndImpulseInputs) {
  const int m = 64;
  std::vector<float> constant(m, 0.25f);
  RealFFT(constant.data(), m / 2, +1);
  EXPECT_NEAR(constant[0], m * 0.25f, 1e-5);
  for (int i = 1; i < m; ++i) EXPECT_NEAR(constant[i], 0.0f, 1e-5) << i;

  // A unit impulse at t = 1 gives e^(+2 pi i k / M): positive imaginary parts
  // for small k.
  std::vector<float> impulse(m, 0.0f);
  impulse[1] = 1.0f;
  RealFFT(impulse.data(), m / 2, +1);
  EXPECT_NEAR(impulse[0], 1.0f, 1e-6);
  // The Nyquist bin of an impulse at t = 1 is e^(i pi) = -1.
  EXPECT_NEAR(impulse[1], -1.0f, 1e-6);
  for (int k = 1; k < m / 2; ++k) {
    const double angle = 2.0 * std::numbers::pi * k / m;
    EXPECT_NEAR(impulse[2 * k], std::cos(angle), 1e-5) << k;
    EXPECT_NEAR(impulse[2 * k + 1], std::sin(angle), 1e-5) << k;
  }
  // This is the imaginary part of bin 1, sin(2 pi / 64) > 0, which pins sign +1 to e^(+i...).
  EXPECT_GT(impulse[3], 0.0f);
}

TEST(NyquistPacking, UnpackThenPackRestoresPositionOne) {
  std::vector<float> data = {5.0f, -3.0f, 1.0f, 2.0f, 7.0f, 7.0f};
  // With n = 4, the -3 at position 1 moves to position 4, and positions 1 and 5 become 0.
  UnpackNyquist(data.data(), 4);
  EXPECT_EQ(data, (std::vector<float>{5.0f, 0.0f, 1.0f, 2.0f, -3.0f, 0.0f}));
  // Only position 1 is restored. Positions 4 and 5 keep what unpacking wrote.
  PackNyquist(data.data(), 4);
  EXPECT_EQ(data, (std::vector<float>{5.0f, -3.0f, 1.0f, 2.0f, -3.0f, 0.0f}));
}
