// Runs a whole stream through a stage (an effect session, or the effect and
// the refinement stage) so that the output lines up with the input and is
// exactly as long. The stage delays its output by a fixed latency; the
// stream hands over fixed-size buffers, drops that many frames from the
// start of the output and feeds as many frames of silence after the end of
// the input. Memory is one buffer, whatever the length. The thread that owns
// the stage.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "commands/cli_error.h"
#include "audio/stream_stage.h"

namespace corvane::cli {

// `read(Sample* interleaved, frames)` returns the frames it delivered, 0 at
// the end of the input; `write(const Sample*, frames)` takes output frames
// in order; `tick(inputFramesSoFar)` is called once per buffer and returns
// false to stop (Ctrl-C), which throws Interrupted. Failures of the three
// callbacks propagate. Returns the number of input (= output) frames.
template <typename Sample, typename Read, typename Write, typename Tick>
std::int64_t RunAligned(StreamStage& session, Read&& read, Write&& write, Tick&& tick) {
  const std::int64_t bufferFrames = session.Plan().bufferFrames;
  const std::int64_t latency = session.Plan().latency;
  std::vector<Sample> buffer(static_cast<std::size_t>(2 * bufferFrames));

  std::int64_t inputFrames = 0;  // read so far
  std::int64_t fed = 0;          // frames handed to the effect
  std::int64_t written = 0;      // output frames delivered
  bool ended = false;
  while (!(ended && written >= inputFrames)) {
    std::int64_t filled = 0;
    while (!ended && filled < bufferFrames) {
      const std::int64_t got = read(buffer.data() + 2 * filled, bufferFrames - filled);
      if (got <= 0) {
        ended = true;
      } else {
        filled += got;
        inputFrames += got;
      }
    }
    if (ended && written >= inputFrames) break;
    std::fill(buffer.begin() + 2 * filled, buffer.end(), Sample{});
    session.Transform(buffer.data());

    // Output frame p of the effect belongs to input frame p - latency.
    const std::int64_t from = std::max(fed, latency + written);
    const std::int64_t to = std::min(fed + bufferFrames, latency + inputFrames);
    if (to > from) {
      write(buffer.data() + 2 * (from - fed), to - from);
      written += to - from;
    }
    fed += bufferFrames;
    if (!tick(inputFrames)) throw Interrupted();
  }
  return inputFrames;
}

}  // namespace corvane::cli
