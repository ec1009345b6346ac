// The refinement stage of `corvane process --refine on`: the effect's
// outputs are taken as estimates, and the input is re-synthesised through a
// soft mask computed from them, cell by cell of a short-time spectrum.
//
// Three aligned interleaved stereo streams come in: the input, the effect's
// Remove output (an estimate of the accompaniment) and its Isolate output
// (an estimate of the vocal); the recipe (refine_recipe.h) says which of the
// two estimates it reads. Each is cut into frames of N = 2048 frames per
// rate factor, half a frame apart, under the square root of a Hann window,
// and transformed with the engine's real FFT. Per cell the recipe turns the
// powers (summed over neighbouring bins and frames, centred) into a gain
// from 0 to 1, which scales the input's spectrum; the inverse transforms
// go back under the same window and are overlap-added. The two windows'
// product is a Hann window, whose copies half a frame apart add up to 1 at
// every sample, so a gain of 1 everywhere gives the input back to within
// float rounding and a gain of 0 gives silence. Frame k spans the frames
// [(k - 1) hop, (k + 1) hop) of the stream, silence before its start, so
// that every sample is in two frames. (Four frames to a sample and a frame
// twice as long separate the collection's songs no better, at more than
// twice the cost.)
//
// The output is the refined input delayed by Latency() frames, exactly: a
// frame is complete when its last hop has come in, its mask needs the
// frames up to `smoothFrames` ahead, and its first hop is final when the
// frame after it has been added. Memory is a few frames of each stream (the
// windows, the spectra and powers the smoothing spans, the overlap-add and
// the delay), whatever the length. One thread at a time per object; no
// allocation after construction.
#pragma once

#include <cstdint>
#include <vector>

#include "separation/refine_recipe.h"

namespace corvane::cli {

class SpectralRefiner {
 public:
  SpectralRefiner(std::int64_t sampleRate, const RefineRecipe& recipe);

  const RefineRecipe& Recipe() const { return recipe_; }
  std::int32_t FrameLength() const { return size_; }
  std::int32_t Hop() const { return hop_; }
  // Frames from an input frame to its refined output.
  std::int32_t Latency() const { return latency_; }
  // The output at a point depends on the Reach() frames of the streams
  // before it and on nothing after it.
  std::int32_t Reach() const { return latency_ + size_ + recipe_.smoothFrames * hop_; }

  // Takes `frames` frames of each stream (interleaved stereo; an estimate the
  // recipe does not read may be null) and writes as many output frames.
  // `output` may be `input`.
  void Process(const float* input, const float* remove, const float* isolate, float* output,
               std::int64_t frames);

  // Back to the start of a stream: silence before it, nothing in flight.
  void Reset();

 private:
  enum Signal { kInput = 0, kRemove = 1, kIsolate = 2, kSignals = 3 };

  void Analyse();
  void Synthesise(std::int64_t frame);
  void Smooth(const float* raw, float* smoothed) const;
  void Mask(const float* input, const float* remove, const float* isolate, float* gain) const;

  RefineRecipe recipe_;
  std::int32_t size_;
  std::int32_t hop_;
  std::int32_t bins_;
  std::int32_t latency_;
  std::int32_t ring_;    // frames of powers kept: 2 * smoothFrames + 1
  std::int32_t masked_;  // input spectra kept: smoothFrames + 1
  int powerChannels_;    // 1 when the channels share a mask
  bool needed_[kSignals];

  std::vector<float> window_;     // analysis window
  std::vector<float> synthesis_;  // the same window, with the transforms' and the overlap's scale
  // Per signal and channel: the last frame of the stream; the current hop
  // is filled at its end.
  std::vector<float> frames_[kSignals][2];
  std::int32_t fill_ = 0;  // frames of the current hop in so far
  std::int64_t analysed_ = 0;
  std::vector<float> transform_;  // one frame's transform, N + 2 floats
  std::vector<float> raw_[2];     // one frame's powers before smoothing
  // Per channel: the input's packed spectra of the last `masked_` frames.
  std::vector<float> spectra_[2];
  // Per signal and power channel: smoothed powers of the last `ring_` frames.
  std::vector<float> powers_[kSignals][2];
  std::vector<float> sums_[kSignals];  // one frame's time sums
  std::vector<float> gain_;
  std::vector<float> overlap_[2];  // the samples the frames in flight reach
  // The delay: interleaved refined frames waiting to be handed out.
  std::vector<float> queue_;
  std::int64_t queueRead_ = 0;
  std::int64_t queueCount_ = 0;
};

}  // namespace corvane::cli
