// The quick arctangent, cosine and sine give the very floats the C library's
// functions give. Their check relies on the approximations staying within
// 2^-38 of the library; these tests hold them to 2^-44 over dense sweeps
// (and near every point where the reductions switch), then compare the
// results with the library's on random and special inputs.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "engine/rounded_math.h"

using namespace corvane;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kBound = 0x1p-44;

double RelativeError(double approx, double exact) {
  if (approx == exact) return 0.0;
  return std::fabs(approx - exact) / std::fabs(exact);
}

// Doubles spread over every binade from 1e-300 to 1e300, plus a run of
// neighbours around each given point.
std::vector<double> Sweep(const std::vector<double>& points) {
  std::vector<double> v;
  std::mt19937_64 gen(11);
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  for (int e = -996; e <= 996; ++e) {
    for (int k = 0; k < 40; ++k) v.push_back(std::ldexp(mantissa(gen), e));
  }
  for (double p : points) {
    double x = p;
    for (int k = 0; k < 64; ++k) x = std::nextafter(x, 0.0);
    for (int k = 0; k < 128; ++k, x = std::nextafter(x, INFINITY)) v.push_back(x);
  }
  return v;
}

float LibraryAtanPlus(double t, double shift) {
  const double a = std::atan(t);
  return static_cast<float>(shift == 0.0 ? a : a + shift);
}

::testing::AssertionResult SameFloat(float got, float want) {
  if (std::isnan(got) && std::isnan(want)) return ::testing::AssertionSuccess();
  if (std::bit_cast<std::uint32_t>(got) == std::bit_cast<std::uint32_t>(want))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << got << " instead of " << want;
}

#if defined(__MINGW32__)
// MinGW's cos and sin run on the x87's fcos and fsin, whose reduction keeps
// 66 bits of pi: for phases of many periods they stray from the correctly
// rounded values (which the approximations are built to give) by up to
// 1e-11. The reference here reduces the phase in extended precision, with
// pi/2 in three parts (q times the first two is exact for |q| < 2^17), and
// takes the x87 functions on the remainder, within pi/4, where they are
// exact far below the bound.
long double ReducedPhase(double phi, long& quadrant) {
  constexpr long double kPart1 = 0x1921fb54442dp-44L;
  constexpr long double kPart2 = 0x611a62633145p-94L;
  constexpr long double kPart3 = 0x301b839a252049c1p-156L;
  const long double q = std::nearbyint(static_cast<long double>(phi) / (kPart1 + kPart2));
  quadrant = static_cast<long>(q) & 3;
  return ((static_cast<long double>(phi) - q * kPart1) - q * kPart2) - q * kPart3;
}
double ReferenceCos(double phi) {
  long quadrant = 0;
  const long double r = ReducedPhase(phi, quadrant);
  const long double v[4] = {cosl(r), -sinl(r), -cosl(r), sinl(r)};
  return static_cast<double>(v[quadrant]);
}
double ReferenceSin(double phi) {
  long quadrant = 0;
  const long double r = ReducedPhase(phi, quadrant);
  const long double v[4] = {sinl(r), cosl(r), -sinl(r), -cosl(r)};
  return static_cast<double>(v[quadrant]);
}
#else
double ReferenceCos(double phi) { return std::cos(phi); }
double ReferenceSin(double phi) { return std::sin(phi); }
#endif

}  // namespace

TEST(RoundedMath, ArctangentApproximationStaysWellWithinItsMargin) {
  // The reduction's edges tan((2k - 1) pi / 24) and its points tan(k pi / 12).
  std::vector<double> points;
  for (int k = 1; k <= 11; ++k) points.push_back(std::tan(k * kPi / 24.0));
  const std::vector<double> t = Sweep(points);
  std::vector<double> approx(t.size());
  rounded_math_detail::ApproxAtan(t.data(), approx.data(), static_cast<std::int32_t>(t.size()));
  double worst = 0.0;
  for (std::size_t i = 0; i < t.size(); ++i)
    worst = std::max(worst, RelativeError(approx[i], std::atan(t[i])));
  EXPECT_LT(worst, kBound);
}

TEST(RoundedMath, CosineAndSineApproximationsStayWellWithinTheirMargin) {
  // Phases over the whole range, and every float next to a multiple of
  // pi/4 (where the reduction switches) and of pi/2 (where one of the two
  // passes through 0).
  std::vector<double> phi;
  std::mt19937 gen(5);
  std::uniform_real_distribution<float> phase(-65536.0f, 65536.0f), small(-8.0f, 8.0f);
  for (int i = 0; i < 200000; ++i) phi.push_back(i % 2 == 0 ? phase(gen) : small(gen));
  for (int k = -83443; k <= 83443; k += (k > -64 && k < 64) ? 1 : 97) {
    float x = static_cast<float>(k * kPi / 4.0);
    for (int j = 0; j < 3; ++j) x = std::nextafter(x, -INFINITY);
    for (int j = 0; j < 7; ++j, x = std::nextafter(x, INFINITY)) phi.push_back(x);
  }
  std::vector<double> c(phi.size()), s(phi.size());
  rounded_math_detail::ApproxCosSin(phi.data(), c.data(), s.data(),
                                    static_cast<std::int32_t>(phi.size()));
  double worstCos = 0.0, worstSin = 0.0;
  for (std::size_t i = 0; i < phi.size(); ++i) {
    worstCos = std::max(worstCos, RelativeError(c[i], ReferenceCos(phi[i])));
    worstSin = std::max(worstSin, RelativeError(s[i], ReferenceSin(phi[i])));
  }
  EXPECT_LT(worstCos, kBound);
  EXPECT_LT(worstSin, kBound);
}

TEST(RoundedMath, ArctangentPlusShiftGivesTheLibrarysFloats) {
  // Ratios of two floats as the engine forms them, every shift it uses, and
  // the special values, in runs of odd and even length.
  std::vector<double> t;
  std::vector<double> shift;
  std::mt19937 gen(3);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  std::uniform_int_distribution<int> binade(-60, 60);
  const double shifts[3] = {0.0, kPi, -kPi};
  for (int i = 0; i < 300000; ++i) {
    const float y = std::ldexp(value(gen), binade(gen));
    const float x = std::ldexp(value(gen), binade(gen));
    t.push_back(static_cast<double>(y) / x);
    shift.push_back(shifts[i % 3]);
  }
  const double specials[] = {0.0,    -0.0,     1e-320,    -1e-320, 1e-300, 1e299,
                             -1e301, INFINITY, -INFINITY, NAN,     1.0,    -1.0};
  for (double v : specials) {
    for (double sh : shifts) {
      t.push_back(v);
      shift.push_back(sh);
    }
  }
  for (std::size_t length : {t.size(), t.size() - 1}) {
    std::vector<float> out(length);
    AtanPlus(t.data(), shift.data(), out.data(), static_cast<std::int32_t>(length));
    for (std::size_t i = 0; i < length; ++i) {
      ASSERT_TRUE(SameFloat(out[i], LibraryAtanPlus(t[i], shift[i])))
          << "t=" << t[i] << " shift=" << shift[i];
    }
  }
}

TEST(RoundedMath, ScaledCosineAndSineGiveTheLibrarysFloats) {
  std::vector<float> m;
  std::vector<float> phi;
  std::mt19937 gen(9);
  std::uniform_real_distribution<float> logMagnitude(-30.0f, 30.0f), phase(-40.0f, 40.0f),
      wide(-70000.0f, 70000.0f);
  for (int i = 0; i < 300000; ++i) {
    m.push_back(std::exp(logMagnitude(gen)));
    phi.push_back(i % 5 == 0 ? wide(gen) : phase(gen));
  }
  const float magnitudes[] = {0.0f, -0.0f, 1e-45f, 3e38f, INFINITY, NAN, 1.0f};
  const float phases[] = {0.0f,     -0.0f,    1e-30f, -1e-30f,  static_cast<float>(kPi / 2),
                          65536.0f, 65537.0f, 1e30f,  INFINITY, NAN};
  for (float a : magnitudes) {
    for (float p : phases) {
      m.push_back(a);
      phi.push_back(p);
    }
  }
  for (std::size_t length : {m.size(), m.size() - 1}) {
    std::vector<float> re(length), im(length);
    ScaledCosSin(m.data(), phi.data(), re.data(), im.data(), static_cast<std::int32_t>(length));
    for (std::size_t i = 0; i < length; ++i) {
      const double md = m[i];
      ASSERT_TRUE(SameFloat(re[i], static_cast<float>(md * std::cos(static_cast<double>(phi[i])))))
          << "m=" << m[i] << " phi=" << phi[i];
      ASSERT_TRUE(SameFloat(im[i], static_cast<float>(md * std::sin(static_cast<double>(phi[i])))))
          << "m=" << m[i] << " phi=" << phi[i];
    }
  }
}
