#include "separation/latency.h"

#include "effect/stream_timing.h"

namespace corvane::cli {

// The effect's timing, from the one definition the plug-in reads too.
std::int32_t RateFactor(std::int64_t sampleRate) { return RateFactorFor(sampleRate); }
std::int32_t BlockLength(std::int64_t sampleRate) { return BlockLengthFor(sampleRate); }
std::int32_t FrameLength(std::int64_t sampleRate) { return FrameLengthFor(sampleRate); }
std::int32_t FrameHop(std::int64_t sampleRate) { return FrameHopFor(sampleRate); }
std::int32_t EngineDelay(std::int64_t sampleRate) { return EngineDelayFor(sampleRate); }

LatencyPlan PlanLatency(std::int64_t sampleRate, DriveMode mode) {
  LatencyPlan plan;
  plan.mode = mode;
  plan.rateFactor = RateFactor(sampleRate);
  plan.blockLength = BlockLength(sampleRate);
  plan.engineDelay = EngineDelay(sampleRate);
  if (mode == DriveMode::kDirect) {
    // Four hops of the engine's frames (hop = N - 3N/8): every buffer is cut
    // into exactly four frames of whole hops, none computed beyond what the
    // audio needs. Longer than a block, so the first buffer selects the
    // direct mode, and longer than a frame, so the effect's state at a
    // buffer's start depends on the buffer before it alone.
    plan.bufferFrames = 4 * FrameHop(sampleRate);
    plan.latency = plan.engineDelay;
  } else {
    // A host-sized buffer, well within one block.
    plan.bufferFrames = 1024 * plan.rateFactor;
    plan.latency = ReblockingLatencyFor(sampleRate);
  }
  return plan;
}

const char* DriveModeName(DriveMode mode) {
  return mode == DriveMode::kDirect ? "direct" : "reblocking";
}

std::optional<DriveMode> ParseDriveMode(std::string_view text) {
  if (text == "direct") return DriveMode::kDirect;
  if (text == "reblocking") return DriveMode::kReblocking;
  return std::nullopt;
}

}  // namespace corvane::cli
