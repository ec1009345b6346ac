#include "latency.h"

namespace corvane::cli {

std::int32_t RateFactor(std::int64_t sampleRate) {
  return sampleRate > 100000 ? 4 : sampleRate > 50000 ? 2 : 1;
}

// 1.2 frames of 4096 per rate factor, to the nearest frame: 4915.2, 9830.4
// and 19660.8 never tie, so integer arithmetic rounds them exactly.
std::int32_t BlockLength(std::int64_t sampleRate) {
  return (RateFactor(sampleRate) * 49152 + 5) / 10;
}

// The frame length N is 4096 per rate factor; the output trails the input by
// the overlap (3N/8) less the ramp (N/16).
std::int32_t EngineDelay(std::int64_t sampleRate) {
  const std::int32_t n = 4096 * RateFactor(sampleRate);
  return 3 * n / 8 - n / 16;
}

LatencyPlan PlanLatency(std::int64_t sampleRate, DriveMode mode) {
  LatencyPlan plan;
  plan.mode = mode;
  plan.rateFactor = RateFactor(sampleRate);
  plan.blockLength = BlockLength(sampleRate);
  plan.engineDelay = EngineDelay(sampleRate);
  if (mode == DriveMode::kDirect) {
    // Two frames' worth: longer than a block, so the first buffer selects the
    // direct mode, and never shorter than a frame.
    plan.bufferFrames = 8192 * plan.rateFactor;
    plan.latency = plan.engineDelay;
  } else {
    // A host-sized buffer, well within one block.
    plan.bufferFrames = 1024 * plan.rateFactor;
    plan.latency = static_cast<std::int64_t>(plan.engineDelay) + plan.blockLength;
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
