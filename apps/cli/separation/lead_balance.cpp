/*
 * Estimates the lead's level difference between the channels. Add cuts the interleaved input into
 * whole frames without overlap and hands each full one to Analyse. Analyse takes the frame's
 * spectrum and adds a vote to votes_ for every in-phase bin in the band. Result can be called at
 * any point: it smooths votes_, takes the highest peak, refines it from the raw votes and measures
 * how much energy lies near it. Add and Analyse build up votes_, frames_ and analysed_; Result
 * reads them.
 */
#include "separation/lead_balance.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace corvane::cli {
namespace {

int RateFactor(std::int64_t sampleRate) {
  // For example, 44100 Hz gives 1, 96000 Hz gives 2 and 192000 Hz gives 4.
  return sampleRate <= 50000 ? 1 : sampleRate <= 100000 ? 2 : 4;
}

// In phase within 0.2 rad: cos(0.2).
constexpr double kMinCosine = 0.98;
// The peak is found on votes smoothed over this many dB (a Gaussian's
// standard deviation), then refined from the raw votes this close to it.
constexpr double kSmoothingDb = 0.1;
constexpr double kRefineDb = 0.3;
constexpr double kShareDb = 1.0;

}  // namespace

LeadBalanceEstimator::Band LeadBalanceEstimator::BandOf(std::int64_t sampleRate) {
  Band band;
  // At 44100 Hz, a 2048-point frame gives bins of about 21.53 Hz, so the band runs from bin
  // ceil(11.61) = 12 to bin floor(232.2) = 232.
  band.frameSize = 2048 * RateFactor(sampleRate);
  band.binHz = static_cast<double>(sampleRate) / band.frameSize;
  band.lowBin = std::max(1, static_cast<int>(std::ceil(kLowHz / band.binHz)));
  band.highBin =
      std::min(band.frameSize / 2 - 1, static_cast<int>(std::floor(kHighHz / band.binHz)));
  return band;
}

LeadBalanceEstimator::LeadBalanceEstimator(std::int64_t sampleRate)
    : sampleRate_(sampleRate),
      band_(BandOf(sampleRate)),
      frameSize_(band_.frameSize),
      transform_(frameSize_),
      pending_(static_cast<std::size_t>(2 * frameSize_)) {}

void LeadBalanceEstimator::Add(const float* interleaved, std::int64_t frames) {
  frames_ += frames;
  while (frames > 0) {
    // Takes only what still fits in the frame being filled. A large piece therefore completes
    // several frames across the loop.
    const std::int64_t take = std::min<std::int64_t>(frames, frameSize_ - pendingFrames_);
    std::copy(interleaved, interleaved + 2 * take, pending_.begin() + 2 * pendingFrames_);
    pendingFrames_ += take;
    interleaved += 2 * take;
    frames -= take;
    if (pendingFrames_ == frameSize_) {
      Analyse(pending_.data());
      // frames_ has already counted these frames, so a partial last frame still counts towards
      // Seconds() even if it is never analysed.
      pendingFrames_ = 0;
    }
  }
}

void LeadBalanceEstimator::Analyse(const float* frame) {
  ++analysed_;
  const std::vector<std::complex<double>>& z = transform_.Spectrum(frame);
  const std::size_t n = z.size();
  for (int k = band_.lowBin; k <= band_.highBin; ++k) {
    const std::complex<double> a = z[static_cast<std::size_t>(k)];
    // Splits bin k into the left and right spectra using the conjugate symmetry of a transform of
    // left + i·right.
    const std::complex<double> b = std::conj(z[n - static_cast<std::size_t>(k)]);
    const std::complex<double> left = 0.5 * (a + b);
    const std::complex<double> right = (a - b) * std::complex<double>(0.0, -0.5);
    const double pl = std::norm(left);
    const double pr = std::norm(right);
    // Both channels need power. This skips silence and one-sided bins, and keeps the logarithm
    // below finite.
    if (!(pl > 1e-30 && pr > 1e-30)) continue;
    const double cross = (left * std::conj(right)).real();
    // Requires cos(phase difference) ≥ 0.98. Anti-phase and quadrature bins never vote.
    if (cross < kMinCosine * std::sqrt(pl * pr)) continue;
    // For example, right at twice the left's power gives +3.01 dB.
    const double db = 10.0 * std::log10(pr / pl);
    if (!(std::fabs(db) < kRangeDb)) continue;
    // For +3.01 dB, (15.01) / 0.02 = 750.5, which is step 750 with its centre at 3.01. The clamp
    // guards rounding at the edges.
    const int step = std::clamp(static_cast<int>((db + kRangeDb) / kStepDb), 0, kSteps - 1);
    // A bin's vote weighs its total power in both channels.
    votes_[static_cast<std::size_t>(step)] += pl + pr;
  }
}

BalanceEstimate LeadBalanceEstimator::Result() {
  // The silence padding fills only the part of the frame after the samples gathered so far.
  if (analysed_ == 0 && pendingFrames_ > 0) {
    std::fill(pending_.begin() + 2 * pendingFrames_, pending_.end(), 0.0f);
    Analyse(pending_.data());
    pendingFrames_ = 0;
  }
  BalanceEstimate estimate;
  estimate.frames = frames_;
  estimate.sampleRate = sampleRate_;
  double total = 0.0;
  for (double v : votes_) total += v;
  // With no votes at all, found stays false and votes stays empty.
  if (!(total > 0.0)) return estimate;

  const auto centre = [](int step) { return StepCentre(step); };
  // reach = ceil(0.4 / 0.02) = 20 steps, so the kernel has 41 taps. It is not normalised, because
  // only the position of the maximum is used.
  const int reach = static_cast<int>(std::ceil(4.0 * kSmoothingDb / kStepDb));
  std::vector<double> kernel(static_cast<std::size_t>(2 * reach + 1));
  for (int i = -reach; i <= reach; ++i) {
    const double x = i * kStepDb / kSmoothingDb;
    kernel[static_cast<std::size_t>(i + reach)] = std::exp(-0.5 * x * x);
  }
  int best = 0;
  double bestValue = -1.0;
  for (int s = 0; s < kSteps; ++s) {
    double smooth = 0.0;
    for (int i = -reach; i <= reach; ++i) {
      const int t = s + i;
      if (t >= 0 && t < kSteps)
        smooth += kernel[static_cast<std::size_t>(i + reach)] * votes_[static_cast<std::size_t>(t)];
    }
    // The strict comparison keeps the lowest step when peaks tie.
    if (smooth > bestValue) {
      bestValue = smooth;
      best = s;
    }
  }
  double weight = 0.0;
  double sum = 0.0;
  for (int s = 0; s < kSteps; ++s) {
    // 0.3 dB is 15 steps to each side, so 31 steps in all. The epsilon keeps the outermost steps
    // despite floating-point error.
    if (std::fabs(centre(s) - centre(best)) <= kRefineDb + 1e-9) {
      weight += votes_[static_cast<std::size_t>(s)];
      sum += votes_[static_cast<std::size_t>(s)] * centre(s);
    }
  }
  estimate.found = true;
  // The fallback covers a smoothed peak that has no raw votes within reach.
  estimate.rightOverLeftDb = weight > 0.0 ? sum / weight : centre(best);
  double near = 0.0;
  for (int s = 0; s < kSteps; ++s) {
    // The share is measured around the refined estimate, not around the peak step.
    if (std::fabs(centre(s) - estimate.rightOverLeftDb) <= kShareDb)
      near += votes_[static_cast<std::size_t>(s)];
  }
  estimate.share = near / total;
  estimate.votes.assign(votes_.begin(), votes_.end());
  return estimate;
}

}  // namespace corvane::cli
