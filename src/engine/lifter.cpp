#include "lifter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "engine/fft.h"
#include "engine/rounded_math.h"
#include "platform/float_convert.h"
#include "platform/random.h"

#if defined(__SSE2__)
#  include <emmintrin.h>
#endif

namespace corvane {

float ArcTan2(float aY, float aX) {
  constexpr double kPi = std::numbers::pi;
  const double y = aY;
  const double x = aX;
  double angle = 0.0;
  if (x > 0.0) {
    angle = std::atan(y / x);
  } else if (x < 0.0) {
    angle = std::atan(y / x) + (y >= 0.0 ? kPi : -kPi);
  } else if (y > 0.0) {
    angle = kPi / 2.0;
  } else if (y < 0.0) {
    angle = -kPi / 2.0;
  }
  return static_cast<float>(angle);
}

void RectToLogPolar(float aRe, float aIm, float& aLogMagnitude, float& aPhase,
                    platform::TRandomGenerator& aGenerator) {
  float power = aRe * aRe + aIm * aIm;
  if (static_cast<double>(power) < 1e-9) {
    power = static_cast<float>((aGenerator.RandomReal() + 1.0) * 1e-9 / 2.0);
  }
  aLogMagnitude = static_cast<float>(std::log(static_cast<double>(power)) / 2.0);
  aPhase = ArcTan2(aIm, aRe);
}

void LogPolarToRect(float aLogMagnitude, float aPhase, float& aRe, float& aIm) {
  const float magnitude = static_cast<float>(std::exp(static_cast<double>(aLogMagnitude)));
  aRe = static_cast<float>(magnitude * std::cos(static_cast<double>(aPhase)));
  aIm = static_cast<float>(magnitude * std::sin(static_cast<double>(aPhase)));
}

bool AddNode(float* aEnvelope, std::int32_t aN, std::int64_t aCentre, float aAmplitude,
             std::int64_t aWidth) {
  if (aCentre >= aN / 2) return false;
  const std::int64_t half = aWidth > 0 ? aWidth / 2 : aWidth;
  // A negative width spans no position; a node wholly left of 0 adds nothing.
  // Both checks keep the bounds below free of overflow (half <= 2^62).
  if (half < 0 || aCentre + half < 0) return true;
  const std::int64_t first = std::max<std::int64_t>(0, aCentre - half);
  const std::int64_t last = std::min<std::int64_t>(aN - 1, aCentre + half);
  for (std::int64_t i = first; i <= last; ++i) {
    double v = aAmplitude;
    if (half != 0) {
      v = aAmplitude *
          (1.0 + std::cos(std::numbers::pi * static_cast<double>(i - aCentre) /
                          static_cast<double>(half))) /
          2.0;
    }
    aEnvelope[i] += static_cast<float>(v);
    aEnvelope[aN - 1 - i] += static_cast<float>(v);
  }
  return true;
}

namespace {

// Log magnitudes up to this go straight through exp into floats (e^80 is
// about 5.5e34, far inside the float range, and its square inside a
// double's); larger ones are first brought down to the bound.
constexpr float kLargestPlainLogMagnitude = 80.0f;

// The emphasis ramp: bins lowBin..highEnd are raised by a factor rising
// linearly from 1 to 6 before the logarithm and lowered by the same factor
// on the way back, so that the upper harmonics weigh more in the cepstrum.
struct TEmphasisRamp {
  std::int64_t lowBin = 0;
  std::int64_t highEnd = -1;

  TEmphasisRamp(std::int32_t n, float fs, float low, float high) {
    const float spacing = fs / static_cast<float>(n);
    lowBin = platform::RoundToInt(static_cast<double>(low) / spacing);
    highEnd =
        4 * static_cast<std::int64_t>(platform::RoundToInt(static_cast<double>(high) / spacing));
  }

  bool Covers(std::int64_t i) const { return lowBin <= i && i <= highEnd; }

  // A ramp of one bin has nothing to rise over: its factor is 1.
  float Factor(std::int64_t i) const {
    if (highEnd == lowBin) return 1.0f;
    return static_cast<float>(1.0 + 5.0 * static_cast<double>(i - lowBin) /
                                        static_cast<double>(highEnd - lowBin));
  }
};

// The per-bin work runs over blocks of bins: first what must go in bin
// order (the silence floor's draws), then the arctangents, cosines and
// sines of the whole block at once, which rounded_math gives exactly as the
// C library would (its logarithm and exponential are as quick as can be).
constexpr std::int32_t kBlock = 64;

// ArcTan2(y[b], x[b]) for a block, the arctangents through AtanPlus.
void ArcTan2Block(const float* y, const float* x, float* out, std::int32_t count) {
  constexpr double kPi = std::numbers::pi;
  double ratio[kBlock];
  double shift[kBlock];
  std::int32_t b = 0;
#if defined(__SSE2__)
  // Without branches: the signs of the real parts follow no pattern.
  for (; b + 2 <= count; b += 2) {
    const __m128d xd =
        _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(x + b))));
    const __m128d yd =
        _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(y + b))));
    const __m128d zero = _mm_setzero_pd();
    const __m128d negative = _mm_cmplt_pd(xd, zero);
    const __m128d offAxis = _mm_or_pd(_mm_cmpgt_pd(xd, zero), negative);
    const __m128d upper = _mm_cmpge_pd(yd, zero);
    const __m128d pi =
        _mm_or_pd(_mm_and_pd(upper, _mm_set1_pd(kPi)), _mm_andnot_pd(upper, _mm_set1_pd(-kPi)));
    _mm_storeu_pd(ratio + b, _mm_and_pd(offAxis, _mm_div_pd(yd, xd)));
    _mm_storeu_pd(shift + b, _mm_and_pd(negative, pi));
  }
#endif
  for (; b < count; ++b) {
    const double yd = y[b];
    const double xd = x[b];
    ratio[b] = xd > 0.0 || xd < 0.0 ? yd / xd : 0.0;
    shift[b] = xd < 0.0 ? (yd >= 0.0 ? kPi : -kPi) : 0.0;
  }
  AtanPlus(ratio, shift, out, count);
  // On the vertical axis (and for a NaN real part): +-pi/2 or 0. (Asked
  // this way the branch is almost never taken, whatever the signs.)
  for (b = 0; b < count; ++b) {
    if (x[b] == 0.0f || std::isnan(x[b])) {
      out[b] = y[b] > 0.0f   ? static_cast<float>(kPi / 2.0)
               : y[b] < 0.0f ? static_cast<float>(-kPi / 2.0)
                             : 0.0f;
    }
  }
}

// How much a bin counts in the energy of a real frame: the DC and Nyquist
// bins once, every other bin also for its mirror image.
double BinWeight(std::int32_t i, std::int32_t n) { return i == 0 || i == n / 2 ? 1.0 : 2.0; }

// Spectrum (unpacked) to cepstrum, scaled by n / 2, in the same n floats:
// per bin RectToLogPolar of the emphasised value. Returns the energy of the
// spectrum the lifter works on (the silence floor included, the emphasis
// not).
double ToCepstrum(float* x, std::int32_t n, const TEmphasisRamp& ramp,
                  platform::TRandomGenerator& generator) {
  double energy = 0.0;
  for (std::int32_t first = 0; first <= n / 2; first += kBlock) {
    const std::int32_t count = std::min(kBlock, n / 2 + 1 - first);
    float re[kBlock];
    float im[kBlock];
    float power[kBlock];
    float phase[kBlock];
    for (std::int32_t b = 0; b < count; ++b) {
      const std::int32_t i = first + b;
      re[b] = x[2 * i];
      im[b] = x[2 * i + 1];
      double emphasis = 1.0;
      if (ramp.Covers(i)) {
        const float e = ramp.Factor(i);
        re[b] *= e;
        im[b] *= e;
        emphasis = e;
      }
      power[b] = re[b] * re[b] + im[b] * im[b];
      if (static_cast<double>(power[b]) < 1e-9) {
        power[b] = static_cast<float>((generator.RandomReal() + 1.0) * 1e-9 / 2.0);
      }
      energy += BinWeight(i, n) * static_cast<double>(power[b]) / (emphasis * emphasis);
    }
    ArcTan2Block(im, re, phase, count);
    for (std::int32_t b = 0; b < count; ++b) {
      const std::int32_t i = first + b;
      x[2 * i] = static_cast<float>(std::log(static_cast<double>(power[b])) / 2.0);
      x[2 * i + 1] = phase[b];
    }
  }
  // The Nyquist log magnitude takes the DC bin's phase slot.
  PackNyquist(x, n);
  RealFFT(x, n / 2, -1);
  return energy;
}

// Cepstrum scaled by n / 2 back to (log magnitude, phase) per bin, unpacked.
void ToLogPolar(float* c, std::int32_t n) {
  // n / 2 is a power of two: dividing by it and multiplying by its exact
  // reciprocal round the same real number, so they give the same float.
  const float reciprocal = 1.0f / static_cast<float>(n / 2);
  for (std::int32_t i = 0; i < n; ++i) c[i] *= reciprocal;
  RealFFT(c, n / 2, +1);
  UnpackNyquist(c, n);
}

// The largest log magnitude of an unpacked log-polar spectrum.
float LargestLogMagnitude(const float* c, std::int32_t n) {
  float largest = -HUGE_VALF;
  for (std::int32_t i = 0; i <= n / 2; ++i) largest = std::max(largest, c[2 * i]);
  return largest;
}

// The natural logarithm of the energy a log-polar spectrum stands for, the
// emphasis taken off, computed without overflow whatever the magnitudes.
double LogEnergy(const float* c, std::int32_t n, const TEmphasisRamp& ramp) {
  const auto logPower = [&](std::int32_t i) {
    const double emphasis = ramp.Covers(i) ? static_cast<double>(ramp.Factor(i)) : 1.0;
    return 2.0 * static_cast<double>(c[2 * i]) - 2.0 * std::log(emphasis) +
           std::log(BinWeight(i, n));
  };
  double largest = -HUGE_VAL;
  for (std::int32_t i = 0; i <= n / 2; ++i) largest = std::max(largest, logPower(i));
  if (!std::isfinite(largest)) return largest;
  double sum = 0.0;
  for (std::int32_t i = 0; i <= n / 2; ++i) sum += std::exp(logPower(i) - largest);
  return largest + std::log(sum);
}

// (log magnitude, phase) back to the unpacked spectrum: per bin
// LogPolarToRect of the log magnitude plus `shift`, then the emphasis taken
// off. Returns the energy of the spectrum made.
double FromLogPolar(float* c, std::int32_t n, const TEmphasisRamp& ramp, float shift) {
  double energy = 0.0;
  for (std::int32_t first = 0; first <= n / 2; first += kBlock) {
    const std::int32_t count = std::min(kBlock, n / 2 + 1 - first);
    float logMagnitude[kBlock];
    float magnitude[kBlock];
    float phase[kBlock];
    float re[kBlock];
    float im[kBlock];
    for (std::int32_t b = 0; b < count; ++b) {
      const std::int32_t i = first + b;
      logMagnitude[b] = c[2 * i] + shift;
      phase[b] = c[2 * i + 1];
    }
    for (std::int32_t b = 0; b < count; ++b) {
      magnitude[b] = static_cast<float>(std::exp(static_cast<double>(logMagnitude[b])));
    }
    ScaledCosSin(magnitude, phase, re, im, count);
    for (std::int32_t b = 0; b < count; ++b) {
      const std::int32_t i = first + b;
      if (ramp.Covers(i)) {
        const float e = ramp.Factor(i);
        re[b] /= e;
        im[b] /= e;
      }
      c[2 * i] = re[b];
      c[2 * i + 1] = im[b];
      energy += BinWeight(i, n) *
                (static_cast<double>(re[b]) * re[b] + static_cast<double>(im[b]) * im[b]);
    }
  }
  return energy;
}

// The strongest period common to both cepstra between the periods of the
// highest and the lowest tracked pitch. Position i pairs with n - 1 - i.
std::int32_t FindPeak(const float* cl, const float* cr, std::int32_t n, float fs, float low,
                      float high) {
  const std::int64_t qLow =
      static_cast<std::int64_t>(platform::TruncToInt(static_cast<double>(fs) / high)) - 1;
  const std::int64_t qHigh =
      static_cast<std::int64_t>(platform::TruncToInt(static_cast<double>(fs) / low)) - 1;
  const std::int64_t first = std::max<std::int64_t>(0, qLow);
  const std::int64_t last = std::min<std::int64_t>(n / 2, qHigh);
  float best = 0.0f;
  std::int32_t peak = kNoPitchPeriod;
  for (std::int64_t i = first; i <= last; ++i) {
    const float score = std::min(cl[i] + cl[n - 1 - i], cr[i] + cr[n - 1 - i]);
    if (score > best) {
      best = score;
      peak = static_cast<std::int32_t>(i);
    }
  }
  return peak;
}

}  // namespace

std::int32_t ApplyLifter(float* left, float* right, std::int32_t n, float fs,
                         const TLifterSettings& settings, float* envelope,
                         std::int32_t envelopeLength, platform::TRandomGenerator& generator) {
  if (left == nullptr || right == nullptr || n < 4 || (n & (n - 1)) != 0) return kNoPitchPeriod;
  const float low = settings.trackLowHz;
  const float high = settings.trackHighHz;
  const TEmphasisRamp ramp(n, fs, low, high);

  // Left before right: the silence floor draws from the generator in this
  // order.
  const double leftBefore = ToCepstrum(left, n, ramp, generator);
  const double before = leftBefore + ToCepstrum(right, n, ramp, generator);

  const std::int32_t p = FindPeak(left, right, n, fs, low, high);
  // An envelope shorter than the frame (the switch changed while the frame
  // ran) cannot take the nodes: this frame stays unliftered.
  if (p != kNoPitchPeriod && envelope != nullptr && envelopeLength >= n) {
    std::fill(envelope, envelope + n, 0.0f);
    const std::int64_t period = p;
    const std::int64_t width =
        platform::RoundToInt64(static_cast<double>(settings.nodeWidth) * period * 1.5);
    AddNode(envelope, n, 2 * period, settings.longNodes, width);
    AddNode(envelope, n, 3 * period / 2, settings.longNodes, width);
    AddNode(envelope, n, period, settings.trackNode, width);
    AddNode(envelope, n, period / 2, settings.shortNode, width);
    for (std::int32_t i = 0; i < n; ++i) {
      const float gain = 1.0f + envelope[i];
      left[i] *= gain;
      right[i] *= gain;
    }
  }

  ToLogPolar(left, n);
  ToLogPolar(right, n);
  // The bound on what the nodes add: the frame may come out at most
  // kLifterEnergyBound times as energetic as it went in. Magnitudes that
  // would not even fit a float are first brought down in the log domain, by
  // the shift that gives exactly the bound.
  const double allowed = kLifterEnergyBound * before;
  float shift = 0.0f;
  if (std::max(LargestLogMagnitude(left, n), LargestLogMagnitude(right, n)) >
      kLargestPlainLogMagnitude) {
    const double a = LogEnergy(left, n, ramp);
    const double b = LogEnergy(right, n, ramp);
    const double logAfter = std::max(a, b) + std::log1p(std::exp(-std::fabs(a - b)));
    const double excess = logAfter - std::log(allowed);
    if (excess > 0.0) shift = static_cast<float>(-excess / 2.0);
  }
  const double leftAfter = FromLogPolar(left, n, ramp, shift);
  const double after = leftAfter + FromLogPolar(right, n, ramp, shift);
  if (after > allowed) {
    const float scale = static_cast<float>(std::sqrt(allowed / after));
    for (std::int32_t i = 0; i < n + 2; ++i) {
      left[i] *= scale;
      right[i] *= scale;
    }
  }
  return p;
}

}  // namespace corvane
