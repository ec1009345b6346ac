#include "separation/refined_session.h"

#include <algorithm>

namespace corvane::cli {
namespace {

RefineRecipe ForMode(RefineRecipe recipe, bool isolate) {
  recipe.isolate = isolate;
  return recipe;
}

ParameterSet InMode(ParameterSet set, bool isolate) {
  set.values[kParamMode] = isolate ? 1.0f : 0.0f;
  return set;
}

// The estimates at the effect's unity output gain (raw 0.5, 0 dB): the
// masks compare them with the input, and the output gain scales the
// refined result instead.
ParameterSet AtUnityGain(ParameterSet set) {
  set.values[kParamGain] = 0.5f;
  return set;
}

float OutputGainOf(const ParameterSet& set) {
  return static_cast<float>(
      GainFactorFromValue(EngineValue(kParamGain, set.values[kParamGain], set.Isolate())));
}

}  // namespace

RefinedSession::RefinedSession(const std::string& what, std::int64_t sampleRate,
                               const ParameterSet& parameters, const ParameterSet& companion,
                               DriveMode mode, const RefineRecipe& recipe)
    : own_(what, sampleRate, SampleFormat::kFloat32, AtUnityGain(parameters), mode),
      isolate_(parameters.Isolate()),
      gain_(OutputGainOf(parameters)),
      refiner_(sampleRate, ForMode(recipe, parameters.Isolate())) {
  const RefineRecipe& r = refiner_.Recipe();
  if (isolate_ ? r.NeedsRemove() : r.NeedsIsolate()) {
    other_ = std::make_unique<EffectSession>(what, sampleRate, SampleFormat::kFloat32,
                                             AtUnityGain(InMode(companion, !isolate_)), mode);
  }
  plan_ = own_.Plan();
  plan_.latency += refiner_.Latency();
  // The refiner's output from a point on depends on the Reach() frames
  // before it, which must all come from sessions already past their own
  // priming; in whole buffers, so that the sessions see the buffers of the
  // uninterrupted stream and the refiner's frames fall where they fall
  // there.
  const std::int64_t needed = static_cast<std::int64_t>(refiner_.Reach()) + own_.PrimeFrames();
  const std::int64_t buffers = (needed + plan_.bufferFrames - 1) / plan_.bufferFrames;
  prime_ = static_cast<std::int32_t>(buffers * plan_.bufferFrames);

  const auto part = static_cast<std::size_t>(2 * plan_.bufferFrames);
  delay_.assign(2 * static_cast<std::size_t>(own_.Plan().latency), 0.0f);
  input_.resize(part);
  ownOut_.resize(part);
  if (other_) otherOut_.resize(part);
}

void RefinedSession::Transform(void* interleaved, std::int32_t frames) {
  // The sessions get parts no longer than a buffer, as the stream gives
  // them (a piece's priming is several).
  auto* data = static_cast<float*>(interleaved);
  for (std::int32_t at = 0; at < frames; at += plan_.bufferFrames) {
    TransformPart(data + 2 * static_cast<std::size_t>(at),
                  std::min(plan_.bufferFrames, frames - at));
  }
}

void RefinedSession::TransformPart(float* data, std::int32_t frames) {
  const auto samples = 2 * static_cast<std::size_t>(frames);
  std::copy(data, data + samples, ownOut_.begin());
  own_.Transform(ownOut_.data(), frames);
  if (other_) {
    std::copy(data, data + samples, otherOut_.begin());
    other_->Transform(otherOut_.data(), frames);
  }
  // The input as late as the sessions' outputs: each sample trades places
  // with the one the ring took in that long ago.
  if (delay_.empty()) {
    std::copy(data, data + samples, input_.begin());
  } else {
    for (std::size_t done = 0; done < samples;) {
      const std::size_t n = std::min(samples - done, delay_.size() - delayAt_);
      float* ring = delay_.data() + delayAt_;
      std::copy(ring, ring + n, input_.data() + done);
      std::copy(data + done, data + done + n, ring);
      delayAt_ = (delayAt_ + n) % delay_.size();
      done += n;
    }
  }
  const float* own = ownOut_.data();
  const float* other = other_ ? otherOut_.data() : nullptr;
  refiner_.Process(input_.data(), isolate_ ? other : own, isolate_ ? own : other, data, frames);
  if (gain_ != 1.0f) {
    for (std::size_t i = 0; i < samples; ++i) data[i] *= gain_;
  }
}

void RefinedSession::Restart() {
  own_.Restart();
  if (other_) other_->Restart();
  std::fill(delay_.begin(), delay_.end(), 0.0f);
  delayAt_ = 0;
  refiner_.Reset();
}

}  // namespace corvane::cli
