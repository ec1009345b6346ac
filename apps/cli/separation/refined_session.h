// The effect followed by the refinement stage, as one stage of a stream
// (stream_stage.h): each buffer goes through an effect session in the
// output's mode and, when the recipe reads both estimates, through a second
// session in the other mode with that mode's parameters; the input, delayed
// by the effect's latency, and the sessions' outputs meet in the
// SpectralRefiner, whose output replaces the buffer. The latency is the
// effect's plus the refiner's. The sessions run at the effect's unity
// output gain and the refined result is scaled by the parameters' output
// gain, as the effect scales its own output.
//
// A restarted stage is primed with whole buffers: enough for the effect
// sessions to settle (their own priming) and for every frame the refiner's
// output after the point depends on to come from settled sessions, so that
// a split stream gives the output of one stage sample for sample. Float
// buffers only. The thread that made it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "separation/effect_session.h"
#include "commands/parameter_set.h"
#include "separation/refine_recipe.h"
#include "separation/spectral_refiner.h"
#include "audio/stream_stage.h"

namespace corvane::cli {

class RefinedSession : public StreamStage {
 public:
  // `parameters` are the output's (its mode is the output's mode);
  // `companion` those of the other mode, used when the recipe reads both
  // estimates. Throws FileError as EffectSession does.
  RefinedSession(const std::string& what, std::int64_t sampleRate, const ParameterSet& parameters,
                 const ParameterSet& companion, DriveMode mode, const RefineRecipe& recipe);

  const LatencyPlan& Plan() const override { return plan_; }
  using StreamStage::Transform;
  void Transform(void* interleaved, std::int32_t frames) override;
  void Restart() override;
  std::int32_t PrimeFrames() const override { return prime_; }

  const SpectralRefiner& Refiner() const { return refiner_; }

 private:
  void TransformPart(float* data, std::int32_t frames);

  EffectSession own_;
  std::unique_ptr<EffectSession> other_;  // the other mode, when the recipe reads it
  bool isolate_;
  float gain_;  // the output gain of `parameters`, as a factor
  SpectralRefiner refiner_;
  LatencyPlan plan_;
  std::int32_t prime_ = 0;
  // The input delayed by the effect's latency: a ring of that many frames.
  std::vector<float> delay_;
  std::size_t delayAt_ = 0;
  std::vector<float> input_;  // the delayed input of one part
  std::vector<float> ownOut_;
  std::vector<float> otherOut_;
};

}  // namespace corvane::cli
