// The command line's only door to the effect: the library's exports, called
// in the order a shell uses them. Identity queries first; then, per file,
// create an effect, check and set the input format, set the sixteen
// parameters, start the transform, hand over buffers, stop, free. Each
// EffectSession is one effect object; sessions on different threads are
// independent. QueryIdentity: main thread. A session: the thread that made it.
#pragma once

#include <cstdint>
#include <string>

#include "corvane/CorvaneX20.h"
#include "latency.h"
#include "parameter_set.h"

namespace corvane::cli {

struct EffectIdentity {
  std::int32_t sdkVersion = 0;
  std::string name;
  std::string description;
};

// Asks the library who it is; throws FileError if it does not answer.
EffectIdentity QueryIdentity();

// Sets the sixteen values on an effect and reads each back; the parameter
// whose value did not stick, or null.
const ParameterInfo* ApplyParameters(CorvaneEffect effect, const ParameterSet& parameters);

// The two sample formats the effect accepts.
enum class SampleFormat { kPcm16, kFloat32 };

class EffectSession {
 public:
  // Creates one effect for interleaved stereo buffers of `format` at
  // `sampleRate`, sets `parameters`, and starts the transform. Throws
  // FileError (with `what` naming the file) when the effect refuses.
  EffectSession(const std::string& what, std::int64_t sampleRate, SampleFormat format,
                const ParameterSet& parameters, DriveMode mode);
  // Stops the transform and frees the effect.
  ~EffectSession();
  EffectSession(const EffectSession&) = delete;
  EffectSession& operator=(const EffectSession&) = delete;

  const LatencyPlan& Plan() const { return plan_; }
  SampleFormat Format() const { return format_; }

  // Processes one buffer of exactly Plan().bufferFrames interleaved stereo
  // frames in place. Throws FileError if the effect refuses it.
  void Transform(void* interleaved);
  // The same for a buffer of `frames` frames (a stream split across several
  // sessions primes each one with the input before its piece).
  void Transform(void* interleaved, std::int32_t frames);
  // Stops and starts the transform: the next buffer begins a new stream,
  // from silence, and chooses the drive mode again.
  void Restart();

 private:
  std::string what_;
  CorvaneEffect effect_ = nullptr;
  SampleFormat format_;
  LatencyPlan plan_;
};

}  // namespace corvane::cli
