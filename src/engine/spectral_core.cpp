#include "spectral_core.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <new>

#include "engine/fft.h"
#include "engine/lifter.h"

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
    // The same as subtracting pi while d exceeds pi, in one step.
    const float rest = std::fmod(d, kPiF);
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
      savedRight_(kBins, 0.0f) {}

void TSpectralCore::UpdateProfileCurves(std::int32_t aN, const SpectralSettings& aSettings,
                                        float aSampleRate) {
  if (!ValidFrameLength(aN)) return;
  const CurveKey key{aN, aSettings.centreProfile, aSettings.phaseProfile, aSettings.bassHz,
                     aSettings.trebleHz, aSampleRate};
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

void TSpectralCore::DetectBin(std::int32_t j, float aFrequency, const float* left,
                              const float* right, const SpectralSettings& s) {
  const auto u = static_cast<std::size_t>(j);
  if (!(aFrequency > s.bassHz && aFrequency < s.trebleHz)) {
    centreFlag_[u] = 0;
    return;
  }
  const float reL = left[2 * j];
  const float imL = left[2 * j + 1];
  const float reR = right[2 * j];
  const float imR = right[2 * j + 1];
  const double pl = static_cast<double>(reL) * reL + static_cast<double>(imL) * imL;
  const double pr = static_cast<double>(reR) * reR + static_cast<double>(imR) * imR;
  if (!(std::fmin(pl, pr) > kSilentPower)) {
    centreFlag_[u] = 0;
    return;
  }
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
  const bool levelPass = static_cast<double>(s.width) * widthCurve_[u] > levelDifference;
  if (!levelPass) {
    centreFlag_[u] = 0;
    return;
  }
  const float d = PhaseDistance(BinPhase(reL, imL), BinPhase(reR, imR));
  centreFlag_[u] = static_cast<double>(s.phaseWindow) * phaseCurve_[u] > d ? 1 : 0;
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

void TSpectralCore::GrowEnvelope(std::int32_t aN) {
  const std::int32_t length = aN + 4;
  std::unique_ptr<float[]> grown(new (std::nothrow) float[static_cast<std::size_t>(length)]());
  if (!grown) return;  // the lifter then skips its nodes for this frame
  envelope_ = std::move(grown);
  envelopeLength_ = length;
}

void TSpectralCore::ProcessSpectrum(float* aLeft, float* aRight, std::int32_t aN,
                                    const SpectralSettings& aSettings, float aSampleRate) {
  if (!ValidFrameLength(aN) || aLeft == nullptr || aRight == nullptr) return;
  // Every step of the frame works from this one copy of the switches and
  // values.
  const SpectralSettings s = aSettings;
  UnpackNyquist(aLeft, aN);
  UnpackNyquist(aRight, aN);

  const float binHz = aSampleRate / static_cast<float>(aN);
  const std::int32_t lastBin = aN / 2 - 1;
  if (s.lifterOn && envelopeLength_ < aN) GrowEnvelope(aN);
  UpdateProfileCurves(aN, s, aSampleRate);

  try {
    const float lowestPitch = s.lifter.trackLowHz;
    // Bins 1, 2, ... below the lowest tracked pitch, never past the last
    // bin below Nyquist, whatever the sample rate.
    const auto belowPitch = [&](std::int32_t j) {
      return static_cast<float>(j) * binHz < lowestPitch;
    };

    if (s.centreOn) {
      for (std::int32_t j = 1; j <= lastBin; ++j) {
        DetectBin(j, static_cast<float>(j) * binHz, aLeft, aRight, s);
        SaveBin(j, aLeft, aRight);
      }
    } else if (s.lifterOn) {
      for (std::int32_t j = 1; j <= lastBin && belowPitch(j); ++j) SaveBin(j, aLeft, aRight);
    }

    if (s.lifterOn) {
      ApplyLifter(aLeft, aRight, aN, aSampleRate, s.lifter, envelope_.get(), envelopeLength_);
    }

    const bool restoreLowBand = s.lifterOn && !s.isolate;
    if (s.centreOn) {
      for (std::int32_t j = 1; j <= lastBin; ++j) {
        const auto u = static_cast<std::size_t>(j);
        float* l = aLeft + 2 * j;
        float* r = aRight + 2 * j;
        if (centreFlag_[u] != 0) {
          l[0] *= leftGain_[u];
          l[1] *= leftGain_[u];
          r[0] *= rightGain_[u];
          r[1] *= rightGain_[u];
        } else if (s.isolate) {
          l[0] = l[1] = 0.0f;
          r[0] = r[1] = 0.0f;
        }
        if (restoreLowBand && belowPitch(j)) RestoreBin(j, aLeft, aRight);
      }
    } else if (restoreLowBand) {
      for (std::int32_t j = 1; j <= lastBin && belowPitch(j); ++j) RestoreBin(j, aLeft, aRight);
    }
  } catch (...) {
    // A failing step ends the frame's processing; the spectra keep what
    // they had reached.
  }

  PackNyquist(aLeft, aN);
  PackNyquist(aRight, aN);
}

}  // namespace corvane
