#include "lifter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "engine/fft.h"
#include "platform/float_convert.h"
#include "platform/random.h"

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

void RectToLogPolar(float aRe, float aIm, float& aLogMagnitude, float& aPhase) {
  float power = aRe * aRe + aIm * aIm;
  if (static_cast<double>(power) < 1e-9) {
    power = static_cast<float>((platform::RandomReal() + 1.0) * 1e-9 / 2.0);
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
          (1.0 + std::cos(std::numbers::pi * static_cast<double>(i - aCentre) / static_cast<double>(half))) /
          2.0;
    }
    aEnvelope[i] += static_cast<float>(v);
    aEnvelope[aN - 1 - i] += static_cast<float>(v);
  }
  return true;
}

namespace {

// The emphasis ramp: bins lowBin..highEnd are raised by a factor rising
// linearly from 1 to 6 before the logarithm and lowered by the same factor
// on the way back, so that the upper harmonics weigh more in the cepstrum.
struct EmphasisRamp {
  std::int64_t lowBin = 0;
  std::int64_t highEnd = -1;

  EmphasisRamp(std::int32_t n, float fs, float low, float high) {
    const float spacing = fs / static_cast<float>(n);
    lowBin = platform::RoundToInt(static_cast<double>(low) / spacing);
    highEnd = 4 * static_cast<std::int64_t>(platform::RoundToInt(static_cast<double>(high) / spacing));
  }

  bool Covers(std::int64_t i) const { return lowBin <= i && i <= highEnd; }

  // A ramp of one bin has nothing to rise over: its factor is 1.
  float Factor(std::int64_t i) const {
    if (highEnd == lowBin) return 1.0f;
    return static_cast<float>(1.0 + 5.0 * static_cast<double>(i - lowBin) /
                                        static_cast<double>(highEnd - lowBin));
  }
};

// Spectrum (unpacked) to cepstrum, scaled by n / 2, in the same n floats.
void ToCepstrum(float* x, std::int32_t n, const EmphasisRamp& ramp) {
  for (std::int32_t i = 0; i <= n / 2; ++i) {
    float re = x[2 * i];
    float im = x[2 * i + 1];
    if (ramp.Covers(i)) {
      const float e = ramp.Factor(i);
      re *= e;
      im *= e;
    }
    RectToLogPolar(re, im, x[2 * i], x[2 * i + 1]);
  }
  // The Nyquist log magnitude takes the DC bin's phase slot.
  PackNyquist(x, n);
  RealFFT(x, n / 2, -1);
}

// Cepstrum scaled by n / 2 back to the unpacked spectrum.
void FromCepstrum(float* c, std::int32_t n, const EmphasisRamp& ramp) {
  const float scale = static_cast<float>(n / 2);
  for (std::int32_t i = 0; i < n; ++i) c[i] /= scale;
  RealFFT(c, n / 2, +1);
  UnpackNyquist(c, n);
  for (std::int32_t i = 0; i <= n / 2; ++i) {
    float re;
    float im;
    LogPolarToRect(c[2 * i], c[2 * i + 1], re, im);
    if (ramp.Covers(i)) {
      const float e = ramp.Factor(i);
      re /= e;
      im /= e;
    }
    c[2 * i] = re;
    c[2 * i + 1] = im;
  }
}

// The strongest period common to both cepstra between the periods of the
// highest and the lowest tracked pitch. Position i pairs with n - 1 - i.
std::int32_t FindPeak(const float* cl, const float* cr, std::int32_t n, float fs, float low, float high) {
  const std::int64_t qLow = static_cast<std::int64_t>(platform::TruncToInt(static_cast<double>(fs) / high)) - 1;
  const std::int64_t qHigh = static_cast<std::int64_t>(platform::TruncToInt(static_cast<double>(fs) / low)) - 1;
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
                         const LifterSettings& settings, float* envelope,
                         std::int32_t envelopeLength) {
  if (left == nullptr || right == nullptr || n < 4 || (n & (n - 1)) != 0) return kNoPitchPeriod;
  const float low = settings.trackLowHz;
  const float high = settings.trackHighHz;
  const EmphasisRamp ramp(n, fs, low, high);

  ToCepstrum(left, n, ramp);
  ToCepstrum(right, n, ramp);

  const std::int32_t p = FindPeak(left, right, n, fs, low, high);
  // An envelope shorter than the frame (the switch changed while the frame
  // ran) cannot take the nodes: this frame stays unliftered.
  if (p != kNoPitchPeriod && envelope != nullptr && envelopeLength >= n) {
    std::fill(envelope, envelope + n, 0.0f);
    const std::int64_t period = p;
    const std::int64_t width = platform::RoundToInt64(static_cast<double>(settings.nodeWidth) * period * 1.5);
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

  FromCepstrum(left, n, ramp);
  FromCepstrum(right, n, ramp);
  return p;
}

}  // namespace corvane
