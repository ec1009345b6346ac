// The command line's only door to the effect: the library's exports, called
// in the order a shell uses them. Identity queries first; then, per file,
// create an effect, check and set the input format, set the sixteen
// parameters, start the transform, hand over buffers, stop, free. Each
// EffectSession is one effect object; sessions on different threads are
// independent. QueryIdentity: main thread. A session: the thread that made it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corvane/CorvaneX20.h"
#include "separation/latency.h"
#include "commands/parameter_set.h"
#include "audio/stream_stage.h"

namespace corvane::cli {

struct EffectIdentity {
  std::int32_t sdkVersion = 0;
  std::string name;
  std::string description;
};

// Asks the library who it is; throws FileError if it does not answer.
EffectIdentity QueryIdentity();

// What the library reported since the last call (its diagnostics drained),
// each message once with how often it came, in the order of first report;
// `lost` counts messages the library's ring no longer held. Any thread but
// one that runs a transform.
struct EffectReport {
  std::string message;
  std::int64_t count = 0;
};
std::vector<EffectReport> DrainEffectReports(std::int64_t& lost);

// Sets the sixteen values on an effect and reads each back; the parameter
// whose value did not stick, or null.
const TParameterInfo* ApplyParameters(CorvaneEffect effect, const ParameterSet& parameters);

// The two sample formats the effect accepts.
enum class SampleFormat { kPcm16, kFloat32 };

class EffectSession : public StreamStage {
 public:
  // Creates one effect for interleaved stereo buffers of `format` at
  // `sampleRate`, sets `parameters`, and starts the transform. Throws
  // FileError (with `what` naming the file) when the effect refuses.
  EffectSession(const std::string& what, std::int64_t sampleRate, SampleFormat format,
                const ParameterSet& parameters, DriveMode mode);
  // Stops the transform and frees the effect.
  ~EffectSession() override;
  EffectSession(const EffectSession&) = delete;
  EffectSession& operator=(const EffectSession&) = delete;

  const LatencyPlan& Plan() const override { return plan_; }
  SampleFormat Format() const { return format_; }

  // Processes one buffer of interleaved stereo frames in place (of
  // Plan().bufferFrames frames, or the priming of a piece of a split
  // stream). Throws FileError if the effect refuses it.
  using StreamStage::Transform;
  void Transform(void* interleaved, std::int32_t frames) override;
  // Stops and starts the transform: the next buffer begins a new stream,
  // from silence, and chooses the drive mode again.
  void Restart() override;
  // Two hops: longer than a block (so that the first buffer selects the
  // direct mode) and than a frame, a whole number of hops, cut into two
  // frames. In the direct mode each buffer is one block of the engine, cut
  // into whole frames from its start, and the effect's state where a buffer
  // begins depends only on the last frame's worth of input before it.
  std::int32_t PrimeFrames() const override;

 private:
  std::string what_;
  CorvaneEffect effect_ = nullptr;
  SampleFormat format_;
  LatencyPlan plan_;
  std::int32_t prime_;
};

}  // namespace corvane::cli
