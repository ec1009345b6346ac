#include "separation/spectral_refiner.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/fft.h"
#include "separation/latency.h"

namespace corvane::cli {
namespace {

// x^e (x >= 0), without a pow for the exponents the recipes use: 1, 2, 1/2,
// and whole eighths up to 4 through three square roots and a product.
inline float Power(float x, float e) {
  if (e == 1.0f) return x;
  if (e == 2.0f) return x * x;
  if (e == 0.5f) return std::sqrt(x);
  const float eighths = e * 8.0f;
  if (eighths > 0.0f && eighths <= 32.0f && eighths == std::floor(eighths)) {
    const float root = std::sqrt(std::sqrt(std::sqrt(x)));
    float y = root;
    for (int k = 1; k < static_cast<int>(eighths); ++k) y *= root;
    return y;
  }
  return std::pow(x, e);
}

}  // namespace

// Frames per frame length: each sample is in this many frames.
constexpr int kOverlap = 2;

SpectralRefiner::SpectralRefiner(std::int64_t sampleRate, const RefineRecipe& recipe)
    : recipe_(recipe),
      size_(2048 * RateFactor(sampleRate)),
      hop_(size_ / kOverlap),
      bins_(size_ / 2 + 1),
      latency_((std::max(0, recipe.smoothFrames) + kOverlap) * hop_),
      ring_(2 * std::max(0, recipe.smoothFrames) + 1),
      masked_(std::max(0, recipe.smoothFrames) + 1),
      powerChannels_(recipe.shareChannels ? 1 : 2) {
  recipe_.smoothFrames = std::max(0, recipe_.smoothFrames);
  recipe_.smoothBins = std::max(0, recipe_.smoothBins);
  needed_[kInput] = true;
  needed_[kRemove] = recipe_.NeedsRemove();
  needed_[kIsolate] = recipe_.NeedsIsolate();

  const auto n = static_cast<std::size_t>(size_);
  const auto bins = static_cast<std::size_t>(bins_);
  window_.resize(n);
  synthesis_.resize(n);
  // The square root of the periodic Hann window, sin(pi i / N); its
  // squares, half a frame apart, add up to 1. The inverse transform returns
  // N/2 times the frame.
  const double scale = 1.0 / static_cast<double>(size_ / 2);
  for (std::size_t i = 0; i < n; ++i) {
    const double w = std::sin(std::numbers::pi * static_cast<double>(i) / static_cast<double>(n));
    window_[i] = static_cast<float>(w);
    synthesis_[i] = static_cast<float>(w * scale);
  }
  for (int s = 0; s < kSignals; ++s) {
    if (!needed_[s]) continue;
    for (int c = 0; c < 2; ++c) frames_[s][c].resize(n);
    for (int c = 0; c < powerChannels_; ++c)
      powers_[s][c].resize(static_cast<std::size_t>(ring_) * bins);
    sums_[s].resize(bins);
  }
  transform_.resize(n + 2);
  for (int c = 0; c < 2; ++c) {
    raw_[c].resize(bins);
    spectra_[c].resize(static_cast<std::size_t>(masked_) * n);
    overlap_[c].resize(n);
  }
  gain_.resize(bins);
  queue_.resize(2 * static_cast<std::size_t>(latency_ + hop_));
  Reset();
}

void SpectralRefiner::Reset() {
  for (int s = 0; s < kSignals; ++s) {
    for (int c = 0; c < 2; ++c) {
      std::fill(frames_[s][c].begin(), frames_[s][c].end(), 0.0f);
      std::fill(powers_[s][c].begin(), powers_[s][c].end(), 0.0f);
    }
  }
  for (int c = 0; c < 2; ++c) {
    std::fill(spectra_[c].begin(), spectra_[c].end(), 0.0f);
    std::fill(overlap_[c].begin(), overlap_[c].end(), 0.0f);
  }
  fill_ = 0;
  analysed_ = 0;
  // The delay starts full of silence.
  std::fill(queue_.begin(), queue_.end(), 0.0f);
  queueRead_ = 0;
  queueCount_ = latency_;
}

void SpectralRefiner::Process(const float* input, const float* remove, const float* isolate,
                              float* output, std::int64_t frames) {
  const float* streams[kSignals] = {input, remove, isolate};
  const auto capacity = static_cast<std::int64_t>(queue_.size() / 2);
  std::int64_t done = 0;
  while (done < frames) {
    const std::int64_t n = std::min<std::int64_t>(frames - done, hop_ - fill_);
    for (int s = 0; s < kSignals; ++s) {
      if (!needed_[s]) continue;
      const float* from = streams[s] + 2 * done;
      float* left = frames_[s][0].data() + (size_ - hop_ + fill_);
      float* right = frames_[s][1].data() + (size_ - hop_ + fill_);
      for (std::int64_t i = 0; i < n; ++i) {
        left[i] = from[2 * i];
        right[i] = from[2 * i + 1];
      }
    }
    fill_ += static_cast<std::int32_t>(n);
    if (fill_ == hop_) {
      Analyse();
      fill_ = 0;
    }
    // Hand out as many frames as came in; the delay never runs dry, since
    // it is as long as the stage's latency.
    const std::int64_t first = std::min(n, capacity - queueRead_);
    const auto from = queue_.begin() + 2 * queueRead_;
    std::copy(from, from + 2 * first, output + 2 * done);
    std::copy(queue_.begin(), queue_.begin() + 2 * (n - first), output + 2 * (done + first));
    queueRead_ = (queueRead_ + n) % capacity;
    queueCount_ -= n;
    done += n;
  }
}

void SpectralRefiner::Smooth(const float* raw, float* smoothed) const {
  const int half = recipe_.smoothBins;
  if (half == 0) {
    std::copy(raw, raw + bins_, smoothed);
    return;
  }
  // The sum over 2 * half + 1 bins, the edge bins repeated beyond the ends.
  // Only ratios of smoothed powers are used, so the sum stands for the mean.
  // Each sum is made afresh: a running sum would carry the rounding of a
  // loud bin into the quiet ones far from it, even below zero.
  const int last = bins_ - 1;
  // Inside, neighbour by neighbour over all bins at once; near the ends,
  // bin by bin.
  std::copy(raw, raw + bins_, smoothed);
  for (int d = 1; d <= half; ++d) {
    for (int b = half; b <= last - half; ++b) smoothed[b] += raw[b - d] + raw[b + d];
  }
  const auto edge = [&](int b) {
    float sum = raw[b];
    for (int d = 1; d <= half; ++d) sum += raw[std::max(b - d, 0)] + raw[std::min(b + d, last)];
    smoothed[b] = sum;
  };
  for (int b = 0; b < std::min(half, bins_); ++b) edge(b);
  for (int b = std::max(last - half + 1, half); b <= last; ++b) edge(b);
}

void SpectralRefiner::Analyse() {
  const auto n = static_cast<std::size_t>(size_);
  const std::int64_t frame = analysed_++;
  const auto slot = static_cast<std::size_t>(frame % ring_);
  for (int s = 0; s < kSignals; ++s) {
    if (!needed_[s]) continue;
    for (int c = 0; c < 2; ++c) {
      float* samples = frames_[s][c].data();
      for (std::size_t i = 0; i < n; ++i) transform_[i] = samples[i] * window_[i];
      // The next hop goes in at the end.
      std::memmove(samples, samples + hop_, (n - static_cast<std::size_t>(hop_)) * sizeof(float));
      RealFFT(transform_.data(), size_ / 2, 1);
      if (s == kInput) {
        std::copy(transform_.begin(), transform_.begin() + static_cast<std::ptrdiff_t>(n),
                  spectra_[c].begin() +
                      static_cast<std::ptrdiff_t>(static_cast<std::size_t>(frame % masked_) * n));
      }
      // Packed: DC at 0, Nyquist at 1, then re/im of bins 1 .. N/2 - 1.
      float* power = raw_[powerChannels_ == 1 ? 0 : c].data();
      const bool add = powerChannels_ == 1 && c == 1;
      const float dc = transform_[0] * transform_[0];
      const float nyquist = transform_[1] * transform_[1];
      power[0] = add ? power[0] + dc : dc;
      power[bins_ - 1] = add ? power[bins_ - 1] + nyquist : nyquist;
      for (int b = 1; b < bins_ - 1; ++b) {
        const float re = transform_[2 * static_cast<std::size_t>(b)];
        const float im = transform_[2 * static_cast<std::size_t>(b) + 1];
        power[b] = add ? power[b] + re * re + im * im : re * re + im * im;
      }
    }
    for (int c = 0; c < powerChannels_; ++c) {
      Smooth(raw_[c].data(), powers_[s][c].data() + slot * static_cast<std::size_t>(bins_));
    }
  }
  // The mask of the frame `smoothFrames` back now has every frame it spans.
  const std::int64_t ready = frame - recipe_.smoothFrames;
  if (ready >= 0) Synthesise(ready);
}

void SpectralRefiner::Mask(const float* input, const float* remove, const float* isolate,
                           float* gain) const {
  const RefineRecipe& r = recipe_;
  if (r.constant) {
    std::fill(gain, gain + bins_, r.floor);
    return;
  }
  const float* own = r.isolate ? isolate : remove;
  const float* other = r.isolate ? remove : isolate;
  for (int b = 0; b < bins_; ++b) {
    float g = 1.0f;
    if (r.gainPower != 0.0f) {
      g = input[b] > 0.0f ? Power(std::min(1.0f, own[b] / input[b]), r.gainPower) : 0.0f;
    }
    if (r.ratioPower != 0.0f) {
      const float a = Power(own[b], r.exponent);
      const float o = Power(r.bias * other[b], r.exponent);
      g *= a + o > 0.0f ? Power(a / (a + o), r.ratioPower) : 0.0f;
    }
    gain[b] = g;
  }
  if (r.shape != 1.0f || r.floor != 0.0f) {
    for (int b = 0; b < bins_; ++b) gain[b] = r.floor + (1.0f - r.floor) * Power(gain[b], r.shape);
  }
}

void SpectralRefiner::Synthesise(std::int64_t frame) {
  const auto n = static_cast<std::size_t>(size_);
  const auto bins = static_cast<std::size_t>(bins_);
  for (int c = 0; c < 2; ++c) {
    if (c < powerChannels_) {
      // Time sums of the smoothed powers over the frames the mask spans,
      // oldest first, so that the rounding does not depend on where the
      // stream started; frames before the stream's start are silence (their
      // slots zero).
      const std::int64_t oldest = frame - recipe_.smoothFrames;
      for (int s = 0; s < kSignals; ++s) {
        if (!needed_[s]) continue;
        float* sum = sums_[s].data();
        const float* slots = powers_[s][c].data();
        for (int k = 0; k < ring_; ++k) {
          const auto slot = static_cast<std::size_t>(((oldest + k) % ring_ + ring_) % ring_);
          const float* p = slots + slot * bins;
          if (k == 0) {
            std::copy(p, p + bins, sum);
          } else {
            for (std::size_t b = 0; b < bins; ++b) sum[b] += p[b];
          }
        }
      }
      Mask(sums_[kInput].data(), sums_[kRemove].data(), sums_[kIsolate].data(), gain_.data());
    }
    const float* spectrum = spectra_[c].data() + static_cast<std::size_t>(frame % masked_) * n;
    transform_[0] = spectrum[0] * gain_[0];
    transform_[1] = spectrum[1] * gain_[bins - 1];
    for (std::size_t b = 1; b + 1 < bins; ++b) {
      transform_[2 * b] = spectrum[2 * b] * gain_[b];
      transform_[2 * b + 1] = spectrum[2 * b + 1] * gain_[b];
    }
    RealFFT(transform_.data(), size_ / 2, -1);
    float* overlap = overlap_[c].data();
    for (std::size_t i = 0; i < n; ++i) overlap[i] += transform_[i] * synthesis_[i];
  }
  // The frame spans [(frame - kOverlap + 1) hop, (frame + 1) hop): its
  // first hop is final now (nothing before the stream's start is handed
  // out).
  const auto hop = static_cast<std::size_t>(hop_);
  if (frame >= kOverlap - 1) {
    // The delay holds whole hops, and a hop goes in where one ended: it
    // never wraps.
    const auto capacity = static_cast<std::int64_t>(queue_.size() / 2);
    float* to = queue_.data() + 2 * ((queueRead_ + queueCount_) % capacity);
    const float* left = overlap_[0].data();
    const float* right = overlap_[1].data();
    for (std::size_t i = 0; i < hop; ++i) {
      to[2 * i] = left[i];
      to[2 * i + 1] = right[i];
    }
    queueCount_ += hop_;
  }
  for (int c = 0; c < 2; ++c) {
    std::memmove(overlap_[c].data(), overlap_[c].data() + hop, (n - hop) * sizeof(float));
    std::fill(overlap_[c].end() - static_cast<std::ptrdiff_t>(hop), overlap_[c].end(), 0.0f);
  }
}

}  // namespace corvane::cli
