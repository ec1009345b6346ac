// The effect's delay as the command line knows it. The library does not
// report its latency; it follows from how the effect processes, and this is
// the one place that knows it: the engine's overlapping frames delay the
// output by 1280 frames per rate factor, and the re-blocking mode (buffers of
// at most one block) adds one block on top. Any thread: pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace corvane::cli {

// How the effect is fed. Direct: the first buffer is longer than a block, so
// every buffer is processed whole. Re-blocking: buffers of at most one block,
// which the effect gathers into whole blocks, one block late.
enum class DriveMode { kDirect, kReblocking };

struct LatencyPlan {
  DriveMode mode = DriveMode::kDirect;
  std::int32_t rateFactor = 1;    // 1 up to 50 kHz, 2 up to 100 kHz, 4 above
  std::int32_t blockLength = 0;   // 4915, 9830 or 19661 frames
  std::int32_t engineDelay = 0;   // 1280 frames per rate factor
  std::int32_t bufferFrames = 0;  // the fixed size of every buffer handed over
  std::int64_t latency = 0;       // frames from an input frame to its output
};

std::int32_t RateFactor(std::int64_t sampleRate);
std::int32_t BlockLength(std::int64_t sampleRate);
// The engine's frame length N (4096 per rate factor) and the distance from
// one frame to the next.
std::int32_t FrameLength(std::int64_t sampleRate);
std::int32_t FrameHop(std::int64_t sampleRate);
std::int32_t EngineDelay(std::int64_t sampleRate);

// The buffer size and latency of driving the effect in `mode` at this rate.
LatencyPlan PlanLatency(std::int64_t sampleRate, DriveMode mode);

const char* DriveModeName(DriveMode mode);
std::optional<DriveMode> ParseDriveMode(std::string_view text);

}  // namespace corvane::cli
