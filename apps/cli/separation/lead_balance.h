// Where the lead sits between the channels: the estimate that the balance
// correction of `corvane process` reads before the effect runs.
//
// The effect takes out what is equal in both channels. A lead that is a
// little louder in one channel (a singer's microphone panned a touch off
// the middle, a mix bus that is not quite level) is not equal in both, and
// comes through. The estimator finds the level difference of the strongest
// coherent source between 250 Hz and 5 kHz (lower down, the harmonics of a
// centred bass outweigh a lead and pull the estimate to the centre): in
// short-time spectra of both
// channels, every bin whose two channels are in phase (within 0.2 rad, so
// one amplitude-panned source dominates it) votes for its level difference
// (right over left, dB) with its energy; the votes go into a histogram of
// 0.02 dB steps from -12 to 12 dB, and the estimate is the centre of the
// histogram's highest peak (smoothed over 0.1 dB, refined to the weighted
// mean of the votes within 0.3 dB of it). Reverb tails and decorrelated
// parts, out of phase between the channels, do not vote; sources panned
// further off vote for their own positions, away from the lead's.
//
// Frames: a Hann window of 2048 samples per rate factor (1 up to 50 kHz, 2
// up to 100 kHz, 4 above), one after another without overlap. Memory is
// fixed; frames can come in any pieces. One thread at a time per object.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "separation/short_time_power.h"

namespace corvane::cli {

struct BalanceEstimate {
  // A coherent source was found (there was audio in the band, in phase).
  bool found = false;
  // Its level in the right channel over the left one (dB): positive is
  // right of the centre.
  double rightOverLeftDb = 0.0;
  // The share of all the in-phase energy in the band that lies within 1 dB
  // of the estimate (0 to 1): how clearly one source stands out.
  double share = 0.0;
  // Frames of audio given, at this rate.
  std::int64_t frames = 0;
  std::int64_t sampleRate = 0;
  // The histogram of the in-phase energy by level difference (kSteps steps
  // of kStepDb from -kRangeDb on), for the guard (balance_guard.h); empty
  // when nothing was found.
  std::vector<double> votes;

  double Seconds() const { return sampleRate > 0 ? static_cast<double>(frames) / sampleRate : 0.0; }
};

class LeadBalanceEstimator {
 public:
  static constexpr double kLowHz = 250.0;
  static constexpr double kHighHz = 5000.0;
  static constexpr double kRangeDb = 12.0;
  static constexpr double kStepDb = 0.02;
  static constexpr int kSteps = 1200;  // 2 * kRangeDb / kStepDb

  explicit LeadBalanceEstimator(std::int64_t sampleRate);

  // The bins analysed at a sample rate: lowBin to highBin of binHz each.
  struct Band {
    int frameSize = 0;
    double binHz = 0.0;
    int lowBin = 0;
    int highBin = 0;
  };
  static Band BandOf(std::int64_t sampleRate);
  // The level difference at the middle of histogram step `step` (dB).
  static double StepCentre(int step) { return -kRangeDb + (step + 0.5) * kStepDb; }

  // Adds `frames` interleaved stereo frames.
  void Add(const float* interleaved, std::int64_t frames);
  // The estimate from everything added so far. A partial last frame is
  // left out, unless no whole frame came: then it is analysed once, padded
  // with silence (an excerpt shorter than a frame).
  BalanceEstimate Result();

 private:
  void Analyse(const float* frame);

  std::int64_t sampleRate_;
  Band band_;
  int frameSize_;
  ShortTimePower transform_;
  std::vector<float> pending_;  // interleaved samples of the frame being filled
  std::int64_t pendingFrames_ = 0;
  std::int64_t frames_ = 0;
  std::int64_t analysed_ = 0;
  std::array<double, kSteps> votes_{};
};

}  // namespace corvane::cli
