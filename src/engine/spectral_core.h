// TSpectralCore: the centre-channel stage of the engine. Given the left and
// right spectra of one frame it decides for every bin inside the band
// whether the bin sits in the centre of the stereo image (both channels at
// nearly the same level and phase) and then, in Remove mode, takes the
// common part out of centre bins, or, in Isolate mode, keeps only the common
// part of centre bins. The lifter stage runs between detection and
// application. With the lifter on in Remove mode, bins below the lowest
// tracked pitch are put back as they entered.
//
// The core owns its per-bin tables and the lifter's envelope, all sized at
// construction for the largest frame length, so that no frame allocates.
// It also owns the generator the lifter's silence floor draws from: each
// effect has its own sequence, so its output does not depend on what other
// effects or the pictures drew.
//
// Threads: the audio thread (inside the block processor); ResetGenerator on
// the owner's thread while no frame runs. BinPhase and PhaseDistance are
// pure and may be called from any thread.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/spectral_settings.h"
#include "platform/random.h"

namespace corvane {

// Phase of a bin in (-pi, pi]; a real part below 1e-20 in magnitude counts
// as +1e-20, so silence and purely imaginary bins get a defined phase.
float BinPhase(float aRe, float aIm);

// Distance of two phases in 0..1: |a - b| reduced by whole multiples of pi
// (not 2 pi) into (0, pi], then divided by pi, all in float. A difference of
// exactly pi gives 1, one slightly above pi a value near 0. Non-finite input
// gives NaN, which fails every threshold.
float PhaseDistance(float aPhaseA, float aPhaseB);

class TSpectralCore {
 public:
  // The largest frame length the tables hold.
  static constexpr std::int32_t kMaxFrameLength = 16384;
  static constexpr std::int32_t kBins = kMaxFrameLength + 1;

  TSpectralCore();
  TSpectralCore(const TSpectralCore&) = delete;
  TSpectralCore& operator=(const TSpectralCore&) = delete;

  // Processes one frame. aLeft and aRight hold the packed forward RealFFT of
  // a frame of aN samples (aN floats each, room for aN + 2); both are
  // modified in place and come back packed. aSettings is the frame's one
  // snapshot of the parameters; aSampleRate gives bin j the frequency
  // j * aSampleRate / aN. A frame length that is not a power of two between
  // 4 and kMaxFrameLength leaves the spectra untouched and reports
  // kSpectrumFrameLengthUnsupported to the diagnostic ring.
  void ProcessSpectrum(float* aLeft, float* aRight, std::int32_t aN,
                       const TSpectralSettings& aSettings, float aSampleRate);

  // Rebuilds WidthCurve and PhaseCurve when the frame length, a profile, a
  // cut-off or the sample rate differs from the last build. When the band
  // is narrower than 1 Hz the curves keep their values.
  void UpdateProfileCurves(std::int32_t aN, const TSpectralSettings& aSettings, float aSampleRate);

  std::span<const float> WidthCurve() const { return widthCurve_; }
  std::span<const float> PhaseCurve() const { return phaseCurve_; }
  // Per-bin results of the last frame (bins outside the band keep stale
  // gains).
  std::span<const std::uint8_t> CentreFlag() const { return centreFlag_; }
  // Number of times the curves were built.
  std::uint64_t CurveBuilds() const { return curveBuilds_; }

  // The lifter's silence floor starts its sequence again from state 0, as
  // in a new core (a stream that starts afresh).
  void ResetGenerator() { generator_ = platform::TRandomGenerator(0); }
  std::uint32_t GeneratorState() const { return generator_.State(); }

 private:
  struct TCurveKey {
    std::int32_t frameLength = -1;
    float centreProfile = -1.0f;
    float phaseProfile = -1.0f;
    float bassHz = 0.0f;
    float trebleHz = 0.0f;
    float sampleRate = 0.0f;
  };

  // Detection over the band: the level test (gains included) for every
  // bin, the phase test for those that passed it; CentreFlag for bins 1 to
  // lastBin.
  void DetectBins(std::int32_t lastBin, float binHz, const float* left, const float* right,
                  const TSpectralSettings& s);
  bool LevelTest(std::int32_t j, const float* left, const float* right, const TSpectralSettings& s);
  // LevelTest of bins j and j + 1 (bits 0 and 1 of the result).
  int LevelTestPair(std::int32_t j, const float* left, const float* right,
                    const TSpectralSettings& s);
  // The phase test of the first `count` candidates; sets their CentreFlag.
  void PhaseTests(std::int32_t count, const float* left, const float* right,
                  const TSpectralSettings& s);
  void ApplyGains(std::int32_t lastBin, float* left, float* right, bool isolate) const;
  void SaveBin(std::int32_t j, const float* left, const float* right);
  void RestoreBin(std::int32_t j, float* left, float* right) const;

  TCurveKey key_;
  std::uint64_t curveBuilds_ = 0;
  std::vector<float> widthCurve_;
  std::vector<float> phaseCurve_;
  std::vector<std::uint8_t> centreFlag_;
  std::vector<float> leftGain_;
  std::vector<float> rightGain_;
  std::vector<float> savedLeft_;
  std::vector<float> savedRight_;
  std::vector<std::int32_t> candidates_;  // bins that passed the level test
  std::vector<float> envelope_;           // kMaxFrameLength + 4 values
  platform::TRandomGenerator generator_{0};
};

}  // namespace corvane
