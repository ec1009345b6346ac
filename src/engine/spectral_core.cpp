#include "spectral_core.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#if defined(__SSE2__)
#  include <emmintrin.h>
#endif

#include "engine/fft.h"
#include "engine/lifter.h"
#include "engine/engine_status.h"
#include "engine/rounded_math.h"

namespace corvane {

namespace {

constexpr double kPi = std::numbers::pi;
// Below this power a channel counts as silent in the level test.
constexpr double kSilentPower = 1e-20;
// Real parts smaller than this in magnitude are replaced by it in BinPhase.
constexpr double kTinyReal = 1e-20;

bool ValidFrameLength(std::int32_t n) {
  return n >= 4 && n <= TSpectralCore::kMaxFrameLength && (n & (n - 1)) == 0;
}

}  // namespace

float BinPhase(float aRe, float aIm) {
  double x = aRe;
  if (std::fabs(x) < kTinyReal) x = kTinyReal;
  double phi = std::atan(static_cast<double>(aIm) / x);
  if (x < 0.0) phi += aIm < 0.0f ? -kPi : kPi;
  return static_cast<float>(phi);
}

float PhaseDistance(float aPhaseA, float aPhaseB) {
  // Phases are floats, so pi is the float pi here: two phases that are
  // exactly opposite (0 and pi, or -pi/2 and pi/2) are exactly 1 apart.
  constexpr float kPiF = static_cast<float>(kPi);
  float d = std::fabs(aPhaseA - aPhaseB);
  if (!std::isfinite(d)) return std::numeric_limits<float>::quiet_NaN();
  if (d > kPiF) {
    // The same as subtracting pi while d exceeds pi, in one step. Below 2 pi
    // (two phases of one frame always are) that step is d - pi, which float
    // subtraction gives exactly (d is within a factor 2 of pi).
    const float rest = d < 2.0f * kPiF ? d - kPiF : std::fmod(d, kPiF);
    d = rest == 0.0f ? kPiF : rest;
  }
  return d / kPiF;
}

TSpectralCore::TSpectralCore()
    : widthCurve_(kBins, 0.0f),
      phaseCurve_(kBins, 0.0f),
      centreFlag_(kBins, 0),
      leftGain_(kBins, 0.0f),
      rightGain_(kBins, 0.0f),
      savedLeft_(kBins, 0.0f),
      savedRight_(kBins, 0.0f),
      candidates_(kBins, 0),
      envelope_(static_cast<std::size_t>(kMaxFrameLength + 4), 0.0f) {}

void TSpectralCore::UpdateProfileCurves(std::int32_t aN, const TSpectralSettings& aSettings,
                                        float aSampleRate) {
  if (!ValidFrameLength(aN)) return;
  const TCurveKey key{aN,
                      aSettings.centreProfile,
                      aSettings.phaseProfile,
                      aSettings.bassHz,
                      aSettings.trebleHz,
                      aSampleRate};
  if (key.frameLength == key_.frameLength && key.centreProfile == key_.centreProfile &&
      key.phaseProfile == key_.phaseProfile && key.bassHz == key_.bassHz &&
      key.trebleHz == key_.trebleHz && key.sampleRate == key_.sampleRate) {
    return;
  }
  key_ = key;
  const double bass = aSettings.bassHz;
  const double treble = aSettings.trebleHz;
  if (bass + 1.0 >= treble) return;

  ++curveBuilds_;
  const double l0 = std::log10(bass);
  const double span = std::log10(treble) - l0;
  const double s6 = 2.0 * aSettings.centreProfile - 1.0;
  const double s8 = 2.0 * aSettings.phaseProfile - 1.0;
  const auto shape = [](double s, double x) { return s < 0.0 ? 1.0 + s * x : 1.0 - s * (1.0 - x); };
  const float binHz = aSampleRate / static_cast<float>(aN);
  for (std::int32_t j = 1; j < aN / 2; ++j) {
    const double f = static_cast<float>(j) * binHz;
    const auto u = static_cast<std::size_t>(j);
    if (f < bass || f > treble) {
      widthCurve_[u] = 0.0f;
      phaseCurve_[u] = 0.0f;
    } else {
      const double x = (std::log10(f) - l0) / span;
      widthCurve_[u] = static_cast<float>(shape(s6, x));
      phaseCurve_[u] = static_cast<float>(shape(s8, x));
    }
  }
}

// The level test of bin j (inside the band): false when either channel is
// silent; otherwise the gains are set and the level difference is compared
// with the weighted width.
bool TSpectralCore::LevelTest(std::int32_t j, const float* left, const float* right,
                              const TSpectralSettings& s) {
  const auto u = static_cast<std::size_t>(j);
  const float reL = left[2 * j];
  const float imL = left[2 * j + 1];
  const float reR = right[2 * j];
  const float imR = right[2 * j + 1];
  const double pl = static_cast<double>(reL) * reL + static_cast<double>(imL) * imL;
  const double pr = static_cast<double>(reR) * reR + static_cast<double>(imR) * imR;
  if (!(std::fmin(pl, pr) > kSilentPower)) return false;
  const double aL = std::sqrt(pl);
  const double aR = std::sqrt(pr);
  if (s.isolate) {
    // Both channels come down to the smaller magnitude.
    if (aL > aR) {
      leftGain_[u] = static_cast<float>(aR / aL);
      rightGain_[u] = 1.0f;
    } else {
      rightGain_[u] = static_cast<float>(aL / aR);
      leftGain_[u] = 1.0f;
    }
  } else {
    // The louder channel keeps only what exceeds the quieter one.
    if (aL > aR) {
      leftGain_[u] = static_cast<float>((aL - aR) / aL);
      rightGain_[u] = 0.0f;
    } else {
      rightGain_[u] = static_cast<float>((aR - aL) / aR);
      leftGain_[u] = 0.0f;
    }
  }
  const double levelDifference = std::fabs(aL - aR) / std::fmin(aL, aR);
  return static_cast<double>(s.width) * widthCurve_[u] > levelDifference;
}

#if defined(__SSE2__)

// LevelTest for bins j and j + 1 at once, in the two lanes of SSE2 doubles:
// the same IEEE operations (products of floats are exact in double, square
// roots and quotients are correctly rounded), with the branches as
// selections. Returns the two results in bits 0 and 1.
[[gnu::always_inline]] inline int TSpectralCore::LevelTestPair(std::int32_t j, const float* left,
                                                               const float* right,
                                                               const TSpectralSettings& s) {
  const __m128 l = _mm_loadu_ps(left + 2 * j);   // reL0 imL0 reL1 imL1
  const __m128 r = _mm_loadu_ps(right + 2 * j);  // reR0 imR0 reR1 imR1
  const __m128d reL = _mm_cvtps_pd(_mm_shuffle_ps(l, l, _MM_SHUFFLE(3, 1, 2, 0)));
  const __m128d imL = _mm_cvtps_pd(_mm_shuffle_ps(l, l, _MM_SHUFFLE(2, 0, 3, 1)));
  const __m128d reR = _mm_cvtps_pd(_mm_shuffle_ps(r, r, _MM_SHUFFLE(3, 1, 2, 0)));
  const __m128d imR = _mm_cvtps_pd(_mm_shuffle_ps(r, r, _MM_SHUFFLE(2, 0, 3, 1)));
  const __m128d pl = _mm_add_pd(_mm_mul_pd(reL, reL), _mm_mul_pd(imL, imL));
  const __m128d pr = _mm_add_pd(_mm_mul_pd(reR, reR), _mm_mul_pd(imR, imR));
  // fmin: a NaN argument yields the other one.
  __m128d smaller = _mm_min_pd(pl, pr);  // pr where either is NaN
  const __m128d prNaN = _mm_cmpunord_pd(pr, pr);
  smaller = _mm_or_pd(_mm_and_pd(prNaN, pl), _mm_andnot_pd(prNaN, smaller));
  const int audible = _mm_movemask_pd(_mm_cmpgt_pd(smaller, _mm_set1_pd(kSilentPower)));
  if (audible == 0) return 0;

  const __m128d aL = _mm_sqrt_pd(pl);
  const __m128d aR = _mm_sqrt_pd(pr);
  const __m128d leftLouder = _mm_cmpgt_pd(aL, aR);
  const auto pick = [](__m128d mask, __m128d a, __m128d b) {
    return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b));
  };
  __m128d numerator;
  __m128d fixed;  // the gain of the quieter channel
  if (s.isolate) {
    numerator = pick(leftLouder, aR, aL);
    fixed = _mm_set1_pd(1.0);
  } else {
    numerator = pick(leftLouder, _mm_sub_pd(aL, aR), _mm_sub_pd(aR, aL));
    fixed = _mm_setzero_pd();
  }
  const __m128d quotient = _mm_div_pd(numerator, pick(leftLouder, aL, aR));
  const __m128d lg = pick(leftLouder, quotient, fixed);
  const __m128d rg = pick(leftLouder, fixed, quotient);
  alignas(16) float lgf[4];
  alignas(16) float rgf[4];
  _mm_store_ps(lgf, _mm_cvtpd_ps(lg));
  _mm_store_ps(rgf, _mm_cvtpd_ps(rg));
  const auto u = static_cast<std::size_t>(j);
  // Gains change only where the bin is audible in both channels.
  for (int lane = 0; lane < 2; ++lane) {
    if ((audible >> lane) & 1) {
      leftGain_[u + static_cast<std::size_t>(lane)] = lgf[lane];
      rightGain_[u + static_cast<std::size_t>(lane)] = rgf[lane];
    }
  }

  const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), _mm_sub_pd(aL, aR));
  const __m128d difference = _mm_div_pd(magnitude, _mm_min_pd(aL, aR));
  const __m128d curve = _mm_cvtps_pd(
      _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&widthCurve_[u]))));
  const __m128d threshold = _mm_mul_pd(_mm_set1_pd(static_cast<double>(s.width)), curve);
  return audible & _mm_movemask_pd(_mm_cmpgt_pd(threshold, difference));
}

#endif

namespace {

// BinPhase up to its arctangent: the ratio and the shift, for AtanPlus.
inline void PhaseArguments(float aRe, float aIm, double& ratio, double& shift) {
  double x = aRe;
  if (std::fabs(x) < kTinyReal) x = kTinyReal;
  ratio = static_cast<double>(aIm) / x;
  shift = x < 0.0 ? (aIm < 0.0f ? -kPi : kPi) : 0.0;
}

}  // namespace

// Bins of the band that passed the level test go on to the phase test, a
// block at a time: the phases of a block's bins in both channels come from
// one call of AtanPlus, which gives BinPhase's values.
void TSpectralCore::PhaseTests(std::int32_t count, const float* left, const float* right,
                               const TSpectralSettings& s) {
  constexpr std::int32_t kBlock = 64;
  double ratio[2 * kBlock];
  double shift[2 * kBlock];
  float phase[2 * kBlock];
  for (std::int32_t first = 0; first < count; first += kBlock) {
    const std::int32_t n = std::min(kBlock, count - first);
    for (std::int32_t k = 0; k < n; ++k) {
      const std::int32_t j = candidates_[static_cast<std::size_t>(first + k)];
      PhaseArguments(left[2 * j], left[2 * j + 1], ratio[2 * k], shift[2 * k]);
      PhaseArguments(right[2 * j], right[2 * j + 1], ratio[2 * k + 1], shift[2 * k + 1]);
    }
    AtanPlus(ratio, shift, phase, 2 * n);
    for (std::int32_t k = 0; k < n; ++k) {
      const auto j = static_cast<std::size_t>(candidates_[static_cast<std::size_t>(first + k)]);
      const float d = PhaseDistance(phase[2 * k], phase[2 * k + 1]);
      centreFlag_[j] = static_cast<double>(s.phaseWindow) * phaseCurve_[j] > d ? 1 : 0;
    }
  }
}

void TSpectralCore::DetectBins(std::int32_t lastBin, float binHz, const float* left,
                               const float* right, const TSpectralSettings& s) {
  std::fill(centreFlag_.begin() + 1, centreFlag_.begin() + lastBin + 1, std::uint8_t{0});
  // The band: f(j) = j * binHz rises with j, so the bins strictly between
  // the cut-offs are one run.
  std::int32_t first = lastBin + 1;
  std::int32_t last = 0;
  for (std::int32_t j = 1; j <= lastBin; ++j) {
    const float f = static_cast<float>(j) * binHz;
    if (f > s.bassHz && f < s.trebleHz) {
      first = std::min(first, j);
      last = j;
    }
  }
  std::int32_t count = 0;
  std::int32_t j = first;
#if defined(__SSE2__)
#  pragma GCC unroll 2
  for (; j + 1 <= last; j += 2) {
    const int passed = LevelTestPair(j, left, right, s);
    if (passed & 1) candidates_[static_cast<std::size_t>(count++)] = j;
    if (passed & 2) candidates_[static_cast<std::size_t>(count++)] = j + 1;
  }
#endif
  for (; j <= last; ++j) {
    if (LevelTest(j, left, right, s)) candidates_[static_cast<std::size_t>(count++)] = j;
  }
  PhaseTests(count, left, right, s);
}

void TSpectralCore::SaveBin(std::int32_t j, const float* left, const float* right) {
  const auto re = static_cast<std::size_t>(2 * j);
  savedLeft_[re] = left[re];
  savedLeft_[re + 1] = left[re + 1];
  savedRight_[re] = right[re];
  savedRight_[re + 1] = right[re + 1];
}

void TSpectralCore::RestoreBin(std::int32_t j, float* left, float* right) const {
  const auto re = static_cast<std::size_t>(2 * j);
  left[re] = savedLeft_[re];
  left[re + 1] = savedLeft_[re + 1];
  right[re] = savedRight_[re];
  right[re + 1] = savedRight_[re + 1];
}

// Application: a centre bin is scaled by its gains in both channels; any
// other bin is silenced in Isolate mode and left alone in Remove mode.
void TSpectralCore::ApplyGains(std::int32_t lastBin, float* left, float* right,
                               bool isolate) const {
  std::int32_t j = 1;
#if defined(__SSE2__)
  for (; j + 1 <= lastBin; j += 2) {
    const auto u = static_cast<std::size_t>(j);
    const int f0 = centreFlag_[u] != 0 ? -1 : 0;
    const int f1 = centreFlag_[u + 1] != 0 ? -1 : 0;
    if ((f0 | f1) == 0 && !isolate) continue;
    const __m128 flagged = _mm_castsi128_ps(_mm_set_epi32(f1, f1, f0, f0));
    // (g[j], g[j], g[j + 1], g[j + 1]) for the re and im slots of two bins.
    const __m128 gl =
        _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&leftGain_[u])));
    const __m128 gr =
        _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&rightGain_[u])));
    float* l = left + 2 * j;
    float* r = right + 2 * j;
    const __m128 xl = _mm_loadu_ps(l);
    const __m128 xr = _mm_loadu_ps(r);
    const __m128 pl = _mm_mul_ps(xl, _mm_unpacklo_ps(gl, gl));
    const __m128 pr = _mm_mul_ps(xr, _mm_unpacklo_ps(gr, gr));
    const __m128 keepL = isolate ? _mm_setzero_ps() : _mm_andnot_ps(flagged, xl);
    const __m128 keepR = isolate ? _mm_setzero_ps() : _mm_andnot_ps(flagged, xr);
    _mm_storeu_ps(l, _mm_or_ps(_mm_and_ps(flagged, pl), keepL));
    _mm_storeu_ps(r, _mm_or_ps(_mm_and_ps(flagged, pr), keepR));
  }
#endif
  for (; j <= lastBin; ++j) {
    const auto u = static_cast<std::size_t>(j);
    float* l = left + 2 * j;
    float* r = right + 2 * j;
    if (centreFlag_[u] != 0) {
      l[0] *= leftGain_[u];
      l[1] *= leftGain_[u];
      r[0] *= rightGain_[u];
      r[1] *= rightGain_[u];
    } else if (isolate) {
      l[0] = l[1] = 0.0f;
      r[0] = r[1] = 0.0f;
    }
  }
}

void TSpectralCore::ProcessSpectrum(float* aLeft, float* aRight, std::int32_t aN,
                                    const TSpectralSettings& aSettings, float aSampleRate) {
  if (!ValidFrameLength(aN)) {
    Refuse(EngineStatus::kSpectrumFrameLengthUnsupported);
    return;
  }
  if (aLeft == nullptr || aRight == nullptr) return;
  // Every step of the frame works from this one copy of the switches and
  // values.
  const TSpectralSettings s = aSettings;
  UnpackNyquist(aLeft, aN);
  UnpackNyquist(aRight, aN);

  const float binHz = aSampleRate / static_cast<float>(aN);
  const std::int32_t lastBin = aN / 2 - 1;
  UpdateProfileCurves(aN, s, aSampleRate);

  // Bins 1, 2, ... below the lowest tracked pitch, never past the last
  // bin below Nyquist, whatever the sample rate. Only they are ever put
  // back, and only with the lifter on in Remove mode: only then are they
  // saved.
  const float lowestPitch = s.lifter.trackLowHz;
  const bool restoreLowBand = s.lifterOn && !s.isolate;
  std::int32_t restoreEnd = 1;
  if (restoreLowBand) {
    while (restoreEnd <= lastBin && static_cast<float>(restoreEnd) * binHz < lowestPitch)
      ++restoreEnd;
  }
  for (std::int32_t j = 1; j < restoreEnd; ++j) SaveBin(j, aLeft, aRight);

  if (s.centreOn) DetectBins(lastBin, binHz, aLeft, aRight, s);

  if (s.lifterOn) {
    ApplyLifter(aLeft, aRight, aN, aSampleRate, s.lifter, envelope_.data(),
                static_cast<std::int32_t>(envelope_.size()), generator_);
  }

  if (s.centreOn) ApplyGains(lastBin, aLeft, aRight, s.isolate);
  for (std::int32_t j = 1; j < restoreEnd; ++j) RestoreBin(j, aLeft, aRight);

  PackNyquist(aLeft, aN);
  PackNyquist(aRight, aN);
}

}  // namespace corvane
