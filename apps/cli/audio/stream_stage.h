// What the aligned streams (aligned_stream.h, split_stream.h) drive: a stage
// that transforms interleaved stereo buffers in place and delays its output
// by a fixed latency. One effect session is such a stage; so is the effect
// followed by the refinement stage (refined_session.h). A stage belongs to
// the thread that made it.
#pragma once

#include <cstdint>

#include "separation/latency.h"

namespace corvane::cli {

class StreamStage {
 public:
  virtual ~StreamStage() = default;

  // The buffer size the stream hands over, the drive mode and the latency
  // from an input frame to its output.
  virtual const LatencyPlan& Plan() const = 0;

  // Processes one buffer of `frames` interleaved stereo frames in place.
  // Throws FileError when it cannot.
  virtual void Transform(void* interleaved, std::int32_t frames) = 0;
  void Transform(void* interleaved) { Transform(interleaved, Plan().bufferFrames); }

  // Stops and starts again: the next buffer begins a new stream, from
  // silence.
  virtual void Restart() = 0;

  // In the direct mode: the input frames before a point that a restarted
  // stage must be given (its output dropped) so that its output from that
  // point on is the output of the uninterrupted stream. A whole number of
  // the engine's hops, longer than a block.
  virtual std::int32_t PrimeFrames() const = 0;
};

}  // namespace corvane::cli
