#include "fft.h"

#include <cmath>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#  include <emmintrin.h>
#endif

namespace corvane {
namespace {

constexpr double kTwoPi = 6.28318530717959;

// Spans and real-transform lengths up to these come from the tables; larger
// transforms run the recurrence in the pass, as the tables were made.
constexpr int kTableLog2 = 13;
constexpr std::int32_t kTableSize = 1 << kTableLog2;  // complex points

// One step of the twiddle recurrence: w := w * (1 + wp), all in floats.
inline void AdvanceTwiddle(float& wr, float& wi, float wpr, float wpi) {
  const float old = wr;
  wr = old * wpr - wi * wpi + old;
  wi = wi * wpr + old * wpi + wi;
}

// The start of the recurrence of a pass of span h (h complex values between
// the two inputs of a butterfly).
inline void PassIncrement(std::int32_t h, int sign, float& wpr, float& wpi) {
  const std::int32_t mmax = 2 * h;
  const float theta = static_cast<float>(sign * (kTwoPi / mmax));
  const float half = static_cast<float>(std::sin(0.5 * theta));
  wpr = -2.0f * half * half;
  wpi = static_cast<float>(std::sin(static_cast<double>(theta)));
}

// The start of the recurrence of the real transform's split pass.
inline void SplitIncrement(std::int32_t n, int sign, float& wpr, float& wpi) {
  float theta = static_cast<float>(kTwoPi / (2.0 * n));
  if (sign != 1) theta = -theta;
  const float half = static_cast<float>(std::sin(0.5 * theta));
  wpr = -2.0f * half * half;
  wpi = static_cast<float>(std::sin(static_cast<double>(theta)));
}

// Every twiddle factor the recurrences produce, computed once per process by
// those same recurrences, so each value has every bit the pass would give.
struct TTables {
  // Butterfly twiddles, laid out for two butterflies per SSE register: for
  // the k-th twiddle of span h, entry h + k holds (wr, wr) in `pairRe` and
  // (-wi, wi) in `pairIm`, two floats each. Index [sign < 0].
  alignas(16) float pairRe[2][2 * kTableSize];
  alignas(16) float pairIm[2][2 * kTableSize];
  // Split-pass twiddles of the real transform of n complex points: entry
  // n / 2 + k holds w for pair k (1 <= k < n / 2).
  alignas(16) float splitRe[2][kTableSize];
  alignas(16) float splitIm[2][kTableSize];
  // Bit-reversal swaps for every n up to the table size: the pairs (i, j),
  // i < j, of complex positions, for n = 2^b from swapStart[b] on.
  std::uint16_t swaps[2 * 2 * kTableSize];
  std::int32_t swapStart[kTableLog2 + 2];

  TTables() {
    for (int s = 0; s < 2; ++s) {
      const int sign = s == 0 ? 1 : -1;
      for (std::int32_t h = 1; h < kTableSize; h *= 2) {
        float wpr, wpi;
        PassIncrement(h, sign, wpr, wpi);
        float wr = 1.0f;
        float wi = 0.0f;
        for (std::int32_t k = 0; k < h; ++k) {
          const std::int32_t e = 2 * (h + k);
          pairRe[s][e] = pairRe[s][e + 1] = wr;
          pairIm[s][e] = -wi;
          pairIm[s][e + 1] = wi;
          AdvanceTwiddle(wr, wi, wpr, wpi);
        }
      }
      for (std::int32_t n = 4; n <= kTableSize; n *= 2) {
        float wpr, wpi;
        SplitIncrement(n, sign, wpr, wpi);
        float wr = 1.0f + wpr;
        float wi = wpi;
        for (std::int32_t k = 1; k < n / 2; ++k) {
          splitRe[s][n / 2 + k] = wr;
          splitIm[s][n / 2 + k] = wi;
          AdvanceTwiddle(wr, wi, wpr, wpi);
        }
      }
    }
    std::int32_t at = 0;
    for (int b = 0; b <= kTableLog2; ++b) {
      swapStart[b] = at;
      const std::int32_t n = 1 << b;
      for (std::int32_t i = 0; i < n; ++i) {
        std::int32_t j = 0;
        for (int bit = 0; bit < b; ++bit) j |= ((i >> bit) & 1) << (b - 1 - bit);
        if (i < j) {
          swaps[at++] = static_cast<std::uint16_t>(i);
          swaps[at++] = static_cast<std::uint16_t>(j);
        }
      }
    }
    swapStart[kTableLog2 + 1] = at;
  }
};

const TTables& TheTables() {
  static const TTables tables;
  return tables;
}

int Log2(std::int32_t n) {
  int b = 0;
  while ((std::int32_t{1} << b) < n) ++b;
  return b;
}

inline void SwapComplex(float* z, std::int32_t i, std::int32_t j) {
  std::uint64_t a;
  std::uint64_t b;
  std::memcpy(&a, z + 2 * i, 8);
  std::memcpy(&b, z + 2 * j, 8);
  std::memcpy(z + 2 * i, &b, 8);
  std::memcpy(z + 2 * j, &a, 8);
}

void BitReverse(float* z, std::int32_t n) {
  if (n <= kTableSize) {
    const TTables& t = TheTables();
    const int b = Log2(n);
    for (std::int32_t p = t.swapStart[b]; p < t.swapStart[b + 1]; p += 2)
      SwapComplex(z, t.swaps[p], t.swaps[p + 1]);
    return;
  }
  const std::int32_t floats = 2 * n;
  std::int32_t j = 0;
  for (std::int32_t i = 0; i < floats; i += 2) {
    if (j > i) SwapComplex(z, i / 2, j / 2);
    std::int32_t m = n;
    while (m >= 2 && j >= m) {
      j -= m;
      m >>= 1;
    }
    j += m;
  }
}

// One butterfly: t = w * z[b]; z[b] = z[a] - t; z[a] = z[a] + t, with
// t = (wr zr - wi zi, wr zi + wi zr) in floats.
inline void Butterfly(float* a, float* b, float wr, float wi) {
  const float tr = wr * b[0] - wi * b[1];
  const float ti = wr * b[1] + wi * b[0];
  b[0] = a[0] - tr;
  b[1] = a[1] - ti;
  a[0] += tr;
  a[1] += ti;
}

// A pass beyond the tables: the twiddles come from the recurrence as they
// go, k outermost.
void RecurrencePass(float* z, std::int32_t n, std::int32_t h, int sign) {
  float wpr, wpi;
  PassIncrement(h, sign, wpr, wpi);
  float wr = 1.0f;
  float wi = 0.0f;
  for (std::int32_t k = 0; k < h; ++k) {
    for (std::int32_t i = k; i < n; i += 2 * h) Butterfly(z + 2 * i, z + 2 * (i + h), wr, wi);
    AdvanceTwiddle(wr, wi, wpr, wpi);
  }
}

#if defined(__SSE2__)

// t = w * v for two complex values per register: v * (wr, wr) + swap(v) *
// (-wi, wi), which is (wr zr - wi zi, wr zi + wi zr) exactly.
inline __m128 Twiddle(__m128 v, __m128 wre, __m128 wim) {
  const __m128 swapped = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1));
  return _mm_add_ps(_mm_mul_ps(v, wre), _mm_mul_ps(swapped, wim));
}

// The first pass (span 1, twiddle 1 + 0i) over pairs of groups.
void FirstPass(float* z, std::int32_t n, const float* pre, const float* pim) {
  const __m128 wre = _mm_set_ps(pre[3], pre[2], pre[3], pre[2]);
  const __m128 wim = _mm_set_ps(pim[3], pim[2], pim[3], pim[2]);
  std::int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128 v0 = _mm_loadu_ps(z + 2 * i);      // z0 z1
    const __m128 v1 = _mm_loadu_ps(z + 2 * i + 4);  // z2 z3
    const __m128 a = _mm_movelh_ps(v0, v1);         // z0 z2
    const __m128 b = _mm_movehl_ps(v1, v0);         // z1 z3
    const __m128 t = Twiddle(b, wre, wim);
    const __m128 hi = _mm_sub_ps(a, t);
    const __m128 lo = _mm_add_ps(a, t);
    _mm_storeu_ps(z + 2 * i, _mm_movelh_ps(lo, hi));
    _mm_storeu_ps(z + 2 * i + 4, _mm_movehl_ps(hi, lo));
  }
  for (; i < n; i += 2) Butterfly(z + 2 * i, z + 2 * i + 2, pre[2], pim[3]);
}

// A pass of span h >= 2 with table twiddles, two butterflies per register.
void TablePass(float* z, std::int32_t n, std::int32_t h, const float* pre, const float* pim) {
  const float* wr = pre + 2 * h;
  const float* wi = pim + 2 * h;
  for (std::int32_t g = 0; g < n; g += 2 * h) {
    float* a = z + 2 * g;
    float* b = a + 2 * h;
    for (std::int32_t k = 0; k < 2 * h; k += 4) {
      const __m128 t = Twiddle(_mm_loadu_ps(b + k), _mm_load_ps(wr + k), _mm_load_ps(wi + k));
      const __m128 x = _mm_loadu_ps(a + k);
      _mm_storeu_ps(b + k, _mm_sub_ps(x, t));
      _mm_storeu_ps(a + k, _mm_add_ps(x, t));
    }
  }
}

// Two passes in one sweep: span h and then span 2h (h >= 2), each group of
// 4h values kept in registers between the two. Every butterfly takes the
// same inputs and twiddle as in two separate passes.
void TablePassPair(float* z, std::int32_t n, std::int32_t h, const float* pre, const float* pim) {
  const float* wr1 = pre + 2 * h;
  const float* wi1 = pim + 2 * h;
  const float* wr2 = pre + 4 * h;
  const float* wi2 = pim + 4 * h;
  for (std::int32_t g = 0; g < n; g += 4 * h) {
    float* p0 = z + 2 * g;
    float* p1 = p0 + 2 * h;
    float* p2 = p1 + 2 * h;
    float* p3 = p2 + 2 * h;
    for (std::int32_t k = 0; k < 2 * h; k += 4) {
      const __m128 w1r = _mm_load_ps(wr1 + k);
      const __m128 w1i = _mm_load_ps(wi1 + k);
      __m128 a0 = _mm_loadu_ps(p0 + k);
      __m128 a1 = _mm_loadu_ps(p1 + k);
      __m128 a2 = _mm_loadu_ps(p2 + k);
      __m128 a3 = _mm_loadu_ps(p3 + k);
      const __m128 t1 = Twiddle(a1, w1r, w1i);
      const __m128 t3 = Twiddle(a3, w1r, w1i);
      a1 = _mm_sub_ps(a0, t1);
      a0 = _mm_add_ps(a0, t1);
      a3 = _mm_sub_ps(a2, t3);
      a2 = _mm_add_ps(a2, t3);
      const __m128 t2 = Twiddle(a2, _mm_load_ps(wr2 + k), _mm_load_ps(wi2 + k));
      const __m128 t3b = Twiddle(a3, _mm_load_ps(wr2 + 2 * h + k), _mm_load_ps(wi2 + 2 * h + k));
      _mm_storeu_ps(p2 + k, _mm_sub_ps(a0, t2));
      _mm_storeu_ps(p0 + k, _mm_add_ps(a0, t2));
      _mm_storeu_ps(p3 + k, _mm_sub_ps(a1, t3b));
      _mm_storeu_ps(p1 + k, _mm_add_ps(a1, t3b));
    }
  }
}

#else

void FirstPass(float* z, std::int32_t n, const float* pre, const float* pim) {
  for (std::int32_t i = 0; i < n; i += 2) Butterfly(z + 2 * i, z + 2 * i + 2, pre[2], pim[3]);
}

void TablePass(float* z, std::int32_t n, std::int32_t h, const float* pre, const float* pim) {
  for (std::int32_t g = 0; g < n; g += 2 * h) {
    for (std::int32_t k = 0; k < h; ++k) {
      const std::int32_t e = 2 * (h + k);
      Butterfly(z + 2 * (g + k), z + 2 * (g + k + h), pre[e], pim[e + 1]);
    }
  }
}

void TablePassPair(float* z, std::int32_t n, std::int32_t h, const float* pre, const float* pim) {
  TablePass(z, n, h, pre, pim);
  TablePass(z, n, 2 * h, pre, pim);
}

#endif

// The split pass of the real transform for pair k: bin k against bin n - k.
inline void SplitPair(float* d, std::int32_t n, std::int32_t k, float wr, float wi, float c1,
                      float c2) {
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
}

#if defined(__SSE2__)

// Four pairs at a time: bins k .. k + 3 against bins n - k .. n - k - 3,
// each value computed by the same operations as SplitPair. Returns the
// first pair left over.
std::int32_t SplitQuads(float* d, std::int32_t n, std::int32_t first, std::int32_t last,
                        const float* wre, const float* wim, float c1, float c2) {
  const __m128 vc1 = _mm_set1_ps(c1);
  const __m128 vc2 = _mm_set1_ps(c2);
  const __m128 vmc2 = _mm_set1_ps(-c2);
  const __m128 sign = _mm_set1_ps(-0.0f);
  std::int32_t k = first;
  for (; k + 4 <= last; k += 4) {
    float* lo = d + 2 * k;            // bins k, k+1 | k+2, k+3
    float* hi = d + 2 * (n - k - 3);  // bins n-k-3, n-k-2 | n-k-1, n-k
    const __m128 a0 = _mm_loadu_ps(lo);
    const __m128 a1 = _mm_loadu_ps(lo + 4);
    const __m128 b0 = _mm_loadu_ps(hi);
    const __m128 b1 = _mm_loadu_ps(hi + 4);
    const __m128 re1 = _mm_shuffle_ps(a0, a1, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 im1 = _mm_shuffle_ps(a0, a1, _MM_SHUFFLE(3, 1, 3, 1));
    const __m128 re3 = _mm_shuffle_ps(b1, b0, _MM_SHUFFLE(0, 2, 0, 2));
    const __m128 im3 = _mm_shuffle_ps(b1, b0, _MM_SHUFFLE(1, 3, 1, 3));
    const __m128 wr = _mm_loadu_ps(wre + k);
    const __m128 wi = _mm_loadu_ps(wim + k);
    const __m128 h1r = _mm_mul_ps(vc1, _mm_add_ps(re1, re3));
    const __m128 h1i = _mm_mul_ps(vc1, _mm_sub_ps(im1, im3));
    const __m128 h2r = _mm_mul_ps(vmc2, _mm_add_ps(im1, im3));
    const __m128 h2i = _mm_mul_ps(vc2, _mm_sub_ps(re1, re3));
    const __m128 wrh2r = _mm_mul_ps(wr, h2r);
    const __m128 wih2i = _mm_mul_ps(wi, h2i);
    const __m128 wrh2i = _mm_mul_ps(wr, h2i);
    const __m128 wih2r = _mm_mul_ps(wi, h2r);
    const __m128 o1 = _mm_sub_ps(_mm_add_ps(h1r, wrh2r), wih2i);
    const __m128 o2 = _mm_add_ps(_mm_add_ps(h1i, wrh2i), wih2r);
    const __m128 o3 = _mm_add_ps(_mm_sub_ps(h1r, wrh2r), wih2i);
    const __m128 o4 = _mm_add_ps(_mm_add_ps(_mm_xor_ps(h1i, sign), wrh2i), wih2r);
    _mm_storeu_ps(lo, _mm_unpacklo_ps(o1, o2));
    _mm_storeu_ps(lo + 4, _mm_unpackhi_ps(o1, o2));
    // Back in ascending bin order: n-k-3 .. n-k are lanes 3 .. 0.
    const __m128 r3 = _mm_shuffle_ps(o3, o3, _MM_SHUFFLE(0, 1, 2, 3));
    const __m128 r4 = _mm_shuffle_ps(o4, o4, _MM_SHUFFLE(0, 1, 2, 3));
    _mm_storeu_ps(hi, _mm_unpacklo_ps(r3, r4));
    _mm_storeu_ps(hi + 4, _mm_unpackhi_ps(r3, r4));
  }
  return k;
}

#else

std::int32_t SplitQuads(float*, std::int32_t, std::int32_t first, std::int32_t, const float*,
                        const float*, float, float) {
  return first;
}

#endif

void SplitPass(float* d, std::int32_t n, int sign, float c1, float c2) {
  if (n <= kTableSize) {
    const TTables& t = TheTables();
    const int s = sign == 1 ? 0 : 1;
    const float* wre = t.splitRe[s] + n / 2;
    const float* wim = t.splitIm[s] + n / 2;
    // k and n - k never meet, so the pairs are independent of each other.
    for (std::int32_t k = SplitQuads(d, n, 1, n / 2, wre, wim, c1, c2); k < n / 2; ++k) {
      SplitPair(d, n, k, wre[k], wim[k], c1, c2);
    }
    return;
  }
  float wpr, wpi;
  SplitIncrement(n, sign, wpr, wpi);
  float wr = 1.0f + wpr;
  float wi = wpi;
  for (std::int32_t k = 1; k < n / 2; ++k) {
    SplitPair(d, n, k, wr, wi, c1, c2);
    AdvanceTwiddle(wr, wi, wpr, wpi);
  }
}

}  // namespace

void ComplexFFT(float* z, std::int32_t n, int sign) {
  BitReverse(z, n);
  if (sign != 1 && sign != -1) {
    for (std::int32_t h = 1; h < n; h *= 2) RecurrencePass(z, n, h, sign);
    return;
  }
  const TTables& t = TheTables();
  const int s = sign == 1 ? 0 : 1;
  const float* pre = t.pairRe[s];
  const float* pim = t.pairIm[s];
  // The passes in order of span; within a pass every butterfly is
  // independent, so groups can run in any order.
  for (std::int32_t h = 1; h < n; h *= 2) {
    if (h >= kTableSize) {
      RecurrencePass(z, n, h, sign);
    } else if (h == 1) {
      FirstPass(z, n, pre, pim);
    } else if (4 * h <= n && 2 * h < kTableSize) {
      TablePassPair(z, n, h, pre, pim);
      h *= 2;
    } else {
      TablePass(z, n, h, pre, pim);
    }
  }
}

void RealFFT(float* d, std::int32_t n, int sign) {
  const float c1 = 0.5f;
  const float c2 = sign == 1 ? -0.5f : 0.5f;
  if (sign == 1) ComplexFFT(d, n, 1);
  // Pair bin k with bin n - k; bin n/2 keeps its value.
  SplitPass(d, n, sign, c1, c2);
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
