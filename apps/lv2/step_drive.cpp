#include "step_drive.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "params/parameters.h"
#include "effect/stream_timing.h"

namespace corvane::lv2 {

bool StepDrive::Prepare(CorvaneEffect effect, std::int64_t sampleRate) {
  effect_ = effect;
  sampleRate_ = sampleRate;
  step_ = LowLatencyStepFor(sampleRate);
  latency_ = LowLatencyFor(sampleRate);
  filled_ = 0;
  // Longer than a block: the effect chooses its direct mode.
  const std::int32_t startFrames = BlockLengthFor(sampleRate) + step_;
  try {
    stepBuffer_.assign(2 * static_cast<std::size_t>(step_), 0.0f);
    start_.assign(2 * static_cast<std::size_t>(startFrames), 0.0f);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

namespace {

// A voice-like pair of partials with a little noise that differs between
// the channels, from frame `first` on.
void FillVoiced(std::vector<float>& interleaved, std::int64_t first, std::int64_t sampleRate) {
  std::uint32_t state = static_cast<std::uint32_t>(first) + 1u;
  const std::size_t frames = interleaved.size() / 2;
  for (std::size_t i = 0; i < frames; ++i) {
    const double t =
        static_cast<double>(first + static_cast<std::int64_t>(i)) / static_cast<double>(sampleRate);
    state = state * 1664525u + 1013904223u;
    const float noise = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
    const float voice = static_cast<float>(0.3 * std::sin(2.0 * 3.141592653589793 * 220.0 * t) +
                                           0.2 * std::sin(2.0 * 3.141592653589793 * 440.0 * t));
    interleaved[2 * i] = voice + 0.05f * noise;
    interleaved[2 * i + 1] = voice - 0.05f * noise;
  }
}

// The lifter and centre switches set to `on` for as long as it lives, then
// given back the values the host had set.
class StagesSwitched {
 public:
  StagesSwitched(CorvaneEffect effect, bool on)
      : effect_(effect),
        lifter_(DelphiGetParameter(effect, kParamEnableLifter)),
        centre_(DelphiGetParameter(effect, kParamEnableCentre)) {
    DelphiSetParameter(effect_, kParamEnableLifter, on ? 1.0f : 0.0f);
    DelphiSetParameter(effect_, kParamEnableCentre, on ? 1.0f : 0.0f);
  }
  ~StagesSwitched() {
    DelphiSetParameter(effect_, kParamEnableLifter, lifter_);
    DelphiSetParameter(effect_, kParamEnableCentre, centre_);
  }
  StagesSwitched(const StagesSwitched&) = delete;
  StagesSwitched& operator=(const StagesSwitched&) = delete;

 private:
  CorvaneEffect effect_;
  float lifter_;
  float centre_;
};

}  // namespace

bool StepDrive::WarmUp() {
  const StagesSwitched every(effect_, true);
  DelphiStopTransform(effect_);
  bool ok = true;
  FillVoiced(start_, 0, sampleRate_);
  const auto startFrames = static_cast<std::int32_t>(start_.size() / 2);
  ok = ok && DelphiTransformInPlace(effect_, start_.data(), startFrames) == 0;
  // Steps over two frames' length, so that the lifter runs on full frames.
  const std::int32_t steps = 2 * FrameLengthFor(sampleRate_) / step_;
  for (std::int32_t s = 0; s < steps && ok; ++s) {
    FillVoiced(stepBuffer_, startFrames + static_cast<std::int64_t>(s) * step_, sampleRate_);
    ok = DelphiTransformInPlace(effect_, stepBuffer_.data(), step_) == 0;
  }
  DelphiStopTransform(effect_);
  return ok;
}

void StepDrive::Restart() {
  {
    const StagesSwitched none(effect_, false);
    DelphiStopTransform(effect_);
    std::fill(start_.begin(), start_.end(), 0.0f);
    DelphiTransformInPlace(effect_, start_.data(), static_cast<std::int32_t>(start_.size() / 2));
  }
  std::fill(stepBuffer_.begin(), stepBuffer_.end(), 0.0f);
  filled_ = 0;
}

void StepDrive::Process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                        std::uint32_t frames) {
  while (frames > 0) {
    const auto n = static_cast<std::int32_t>(
        std::min<std::uint32_t>(frames, static_cast<std::uint32_t>(step_ - filled_)));
    float* slot = stepBuffer_.data() + 2 * static_cast<std::size_t>(filled_);
    for (std::int32_t i = 0; i < n; ++i) {
      // Both inputs are read before an output is written: the host may hand
      // the same buffer for an input and an output.
      const float left = inLeft[i];
      const float right = inRight[i];
      outLeft[i] = slot[2 * i];
      outRight[i] = slot[2 * i + 1];
      slot[2 * i] = left;
      slot[2 * i + 1] = right;
    }
    filled_ += n;
    inLeft += n;
    inRight += n;
    outLeft += n;
    outRight += n;
    frames -= static_cast<std::uint32_t>(n);
    if (filled_ == step_) {
      DelphiTransformInPlace(effect_, stepBuffer_.data(), step_);
      filled_ = 0;
    }
  }
}

}  // namespace corvane::lv2
