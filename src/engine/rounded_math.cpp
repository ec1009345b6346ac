#include "rounded_math.h"

#include <cmath>

#if defined(__SSE2__)
#  include <emmintrin.h>
#endif

namespace corvane {
namespace {

// A shift of 0 adds nothing (the sign of a zero stays).
inline double Shifted(double v, double shift) { return shift == 0.0 ? v : v + shift; }

float LibraryAtanPlus(double t, double shift) {
  return static_cast<float>(Shifted(std::atan(t), shift));
}

void LibraryCosSin(float m, float phi, float& re, float& im) {
  const double md = m;
  re = static_cast<float>(md * std::cos(static_cast<double>(phi)));
  im = static_cast<float>(md * std::sin(static_cast<double>(phi)));
}

#if defined(__SSE2__)

// Relative distance from the approximation within which the library's value
// is known to lie (with the true value, and room to spare on both sides).
constexpr double kMargin = 0x1p-38;

constexpr double kHalfPi = 1.57079632679489661923;
constexpr double kPi12 = 0.26179938779914943654;

// Arguments beyond this leave arctan to the library.
constexpr double kAtanLimit = 1e300;

// pi/2 in three parts for the reduction of phases: the first two have their
// last 20 bits zero, so that q times them is exact for |q| < 2^20.
constexpr double kHalfPi1 = 1.57079632673412561417e+00;  // 0x3FF921FB54400000
constexpr double kHalfPi2 = 6.07710050630396597660e-11;  // 0x3DD0B4611A600000
constexpr double kHalfPi3 = 2.02226624879595063154e-21;  // 0x3BA3198A2E037073
constexpr double kTwoOverPi = 0.63661977236758134308;
// Phases beyond this are left to the library.
constexpr double kPhaseLimit = 65536.0;

inline __m128d Set(double x) { return _mm_set1_pd(x); }
inline __m128d Select(__m128d mask, __m128d a, __m128d b) {
  return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b));
}
inline __m128d Abs(__m128d x) { return _mm_andnot_pd(Set(-0.0), x); }

// c0 + c1 z + ... + c6 z^6 in Estrin's order (short dependency chains).
inline __m128d Poly6(__m128d z, double c0, double c1, double c2, double c3, double c4, double c5,
                     double c6) {
  const __m128d z2 = _mm_mul_pd(z, z);
  const __m128d z4 = _mm_mul_pd(z2, z2);
  const __m128d p01 = _mm_add_pd(Set(c0), _mm_mul_pd(Set(c1), z));
  const __m128d p23 = _mm_add_pd(Set(c2), _mm_mul_pd(Set(c3), z));
  const __m128d p45 = _mm_add_pd(Set(c4), _mm_mul_pd(Set(c5), z));
  const __m128d p46 = _mm_add_pd(p45, _mm_mul_pd(Set(c6), z2));
  return _mm_add_pd(_mm_add_pd(p01, _mm_mul_pd(z2, p23)), _mm_mul_pd(z4, p46));
}

// arctan of two values: |t| is brought within tan(pi/24) = 0.1317 of a
// point tan(k pi / 12), atan a = k pi / 12 + atan((a - c) / (1 + a c)) (for
// a beyond tan(11 pi / 24): pi/2 + atan(-1 / a)), and the series runs to
// u^15 (the first term left out is below 5e-16 relative).
inline __m128d AtanPair(__m128d t) {
  const __m128d a = Abs(t);
  __m128d c = _mm_setzero_pd();
  __m128d k = _mm_setzero_pd();
  const double edges[5] = {0.13165249758739583, 0.41421356237309503, 0.7673269879789604,
                           1.3032253728412058,
                           2.414213562373095};  // tan((2k - 1) pi / 24), k = 1 .. 5
  const double points[5] = {0.26794919243112270647, 0.57735026918962576451, 1.0,
                            1.73205080756887729353, 3.73205080756887729353};  // tan(k pi / 12)
  for (int i = 0; i < 5; ++i) {
    const __m128d beyond = _mm_cmpgt_pd(a, Set(edges[i]));
    c = Select(beyond, Set(points[i]), c);
    k = _mm_add_pd(k, _mm_and_pd(beyond, Set(1.0)));
  }
  const __m128d inverted = _mm_cmpgt_pd(a, Set(7.5957541127251424));  // tan(11 pi / 24)
  const __m128d num = Select(inverted, Set(-1.0), _mm_sub_pd(a, c));
  const __m128d den = Select(inverted, a, _mm_add_pd(Set(1.0), _mm_mul_pd(a, c)));
  const __m128d base = Select(inverted, Set(kHalfPi), _mm_mul_pd(k, Set(kPi12)));
  const __m128d u = _mm_div_pd(num, den);
  const __m128d z = _mm_mul_pd(u, u);
  const __m128d p =
      Poly6(z, -1.0 / 3.0, 1.0 / 5.0, -1.0 / 7.0, 1.0 / 9.0, -1.0 / 11.0, 1.0 / 13.0, -1.0 / 15.0);
  const __m128d r = _mm_add_pd(base, _mm_add_pd(u, _mm_mul_pd(_mm_mul_pd(u, z), p)));
  return _mm_or_pd(r, _mm_and_pd(t, Set(-0.0)));  // atan is odd; -0 stays -0
}

// cos and sin of two phases (|phi| <= kPhaseLimit): phi = q pi/2 + r with
// |r| <= pi/4, then the series of sin r to r^15 and cos r to r^14 (the
// first terms left out are below 2e-15 relative), then the quadrant.
inline void CosSinPair(__m128d phi, __m128d& c, __m128d& s) {
  const __m128d scaled = _mm_mul_pd(phi, Set(kTwoOverPi));
  const __m128d half = _mm_or_pd(Set(0.5), _mm_and_pd(scaled, Set(-0.0)));
  const __m128i q = _mm_cvttpd_epi32(_mm_add_pd(scaled, half));  // nearest, by truncation
  const __m128d qd = _mm_cvtepi32_pd(q);
  const __m128d r = _mm_sub_pd(
      _mm_sub_pd(_mm_sub_pd(phi, _mm_mul_pd(qd, Set(kHalfPi1))), _mm_mul_pd(qd, Set(kHalfPi2))),
      _mm_mul_pd(qd, Set(kHalfPi3)));
  const __m128d z = _mm_mul_pd(r, r);
  // r (1 + z S(z)) keeps the sign of a zero r.
  const __m128d sr = _mm_mul_pd(
      r, _mm_add_pd(Set(1.0), _mm_mul_pd(z, Poly6(z, -1.0 / 6.0, 1.0 / 120.0, -1.0 / 5040.0,
                                                  1.0 / 362880.0, -1.0 / 39916800.0,
                                                  1.0 / 6227020800.0, -1.0 / 1307674368000.0))));
  const __m128d cr = _mm_add_pd(
      Set(1.0), _mm_mul_pd(z, Poly6(z, -1.0 / 2.0, 1.0 / 24.0, -1.0 / 720.0, 1.0 / 40320.0,
                                    -1.0 / 3628800.0, 1.0 / 479001600.0, -1.0 / 87178291200.0)));
  // Quadrant q mod 4: 0 (cos r, sin r), 1 (-sin r, cos r), 2 (-cos r,
  // -sin r), 3 (sin r, -cos r). Each 64-bit lane takes its q twice.
  const __m128i qq = _mm_shuffle_epi32(q, _MM_SHUFFLE(1, 1, 0, 0));
  const __m128d swap =
      _mm_castsi128_pd(_mm_cmpeq_epi32(_mm_and_si128(qq, _mm_set1_epi32(1)), _mm_set1_epi32(1)));
  const __m128d sinSign = _mm_castsi128_pd(_mm_slli_epi64(qq, 62));
  const __m128d cosSign =
      _mm_castsi128_pd(_mm_slli_epi64(_mm_add_epi32(qq, _mm_set1_epi32(1)), 62));
  const __m128d signBit = Set(-0.0);
  c = _mm_xor_pd(Select(swap, sr, cr), _mm_and_pd(cosSign, signBit));
  s = _mm_xor_pd(Select(swap, cr, sr), _mm_and_pd(sinSign, signBit));
}

// Lanes (bits 0 and 1) where the two doubles give floats of the same bits.
inline int SameFloats(__m128d lo, __m128d hi) {
  const __m128i a = _mm_castps_si128(_mm_cvtpd_ps(lo));
  const __m128i b = _mm_castps_si128(_mm_cvtpd_ps(hi));
  const int equal = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(a, b)));
  return equal & 3;
}

inline void StoreTwo(float* out, __m128d v) {
  alignas(16) float f[4];
  _mm_store_ps(f, _mm_cvtpd_ps(v));
  out[0] = f[0];
  out[1] = f[1];
}

// The shift of AtanPlus: none where it is 0.
inline __m128d ShiftedPair(__m128d v, __m128d shift) {
  return Select(_mm_cmpeq_pd(shift, _mm_setzero_pd()), v, _mm_add_pd(v, shift));
}

#endif

}  // namespace

namespace rounded_math_detail {

void ApproxAtan(const double* t, double* out, std::int32_t count) {
#if defined(__SSE2__)
  std::int32_t i = 0;
  for (; i + 2 <= count; i += 2) _mm_storeu_pd(out + i, AtanPair(_mm_loadu_pd(t + i)));
  if (i < count) out[i] = _mm_cvtsd_f64(AtanPair(_mm_set1_pd(t[i])));
#else
  for (std::int32_t i = 0; i < count; ++i) out[i] = std::atan(t[i]);
#endif
}

void ApproxCosSin(const double* phi, double* c, double* s, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    if (!(std::fabs(phi[i]) <= 65536.0)) {
      c[i] = s[i] = NAN;
      continue;
    }
#if defined(__SSE2__)
    __m128d vc, vs;
    CosSinPair(_mm_set1_pd(phi[i]), vc, vs);
    c[i] = _mm_cvtsd_f64(vc);
    s[i] = _mm_cvtsd_f64(vs);
#else
    c[i] = std::cos(phi[i]);
    s[i] = std::sin(phi[i]);
#endif
  }
}

}  // namespace rounded_math_detail

void AtanPlus(const double* t, const double* shift, float* out, std::int32_t count) {
  std::int32_t i = 0;
#if defined(__SSE2__)
  for (; i + 2 <= count; i += 2) {
    const __m128d tv = _mm_loadu_pd(t + i);
    const __m128d sv = _mm_loadu_pd(shift + i);
    const __m128d r = AtanPair(tv);
    const __m128d d = _mm_mul_pd(Abs(r), Set(kMargin));
    const __m128d lo = ShiftedPair(_mm_sub_pd(r, d), sv);
    const __m128d hi = ShiftedPair(_mm_add_pd(r, d), sv);
    const int inRange = _mm_movemask_pd(_mm_cmplt_pd(Abs(tv), Set(kAtanLimit)));
    const int certain = SameFloats(lo, hi) & inRange;
    StoreTwo(out + i, lo);
    if (certain != 3) {
      for (int lane = 0; lane < 2; ++lane) {
        if (((certain >> lane) & 1) == 0)
          out[i + lane] = LibraryAtanPlus(t[i + lane], shift[i + lane]);
      }
    }
  }
#endif
  for (; i < count; ++i) out[i] = LibraryAtanPlus(t[i], shift[i]);
}

void ScaledCosSin(const float* m, const float* phi, float* re, float* im, std::int32_t count) {
  std::int32_t i = 0;
#if defined(__SSE2__)
  for (; i + 2 <= count; i += 2) {
    const __m128d md =
        _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(m + i))));
    const __m128d pd =
        _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(phi + i))));
    // Magnitudes finite and not negative (the products then rise with the
    // factor), phases within the reduction's range.
    const __m128d usable =
        _mm_and_pd(_mm_and_pd(_mm_cmpge_pd(md, _mm_setzero_pd()), _mm_cmple_pd(md, Set(3.5e38))),
                   _mm_cmple_pd(Abs(pd), Set(kPhaseLimit)));
    const int inRange = _mm_movemask_pd(usable);
    __m128d c, s;
    CosSinPair(_mm_and_pd(pd, usable), c, s);
    const __m128d dc = _mm_mul_pd(Abs(c), Set(kMargin));
    const __m128d ds = _mm_mul_pd(Abs(s), Set(kMargin));
    const __m128d reLo = _mm_mul_pd(md, _mm_sub_pd(c, dc));
    const __m128d imLo = _mm_mul_pd(md, _mm_sub_pd(s, ds));
    const int certainRe = SameFloats(reLo, _mm_mul_pd(md, _mm_add_pd(c, dc))) & inRange;
    const int certainIm = SameFloats(imLo, _mm_mul_pd(md, _mm_add_pd(s, ds))) & inRange;
    StoreTwo(re + i, reLo);
    StoreTwo(im + i, imLo);
    if ((certainRe & certainIm) != 3) {
      for (int lane = 0; lane < 2; ++lane) {
        if ((((certainRe & certainIm) >> lane) & 1) == 0)
          LibraryCosSin(m[i + lane], phi[i + lane], re[i + lane], im[i + lane]);
      }
    }
  }
#endif
  for (; i < count; ++i) LibraryCosSin(m[i], phi[i], re[i], im[i]);
}

}  // namespace corvane
