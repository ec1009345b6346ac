// How the effect's stream timing follows from the sample rate: the rate
// factor, the block length of the re-blocking mode, the delay of the
// engine's overlapping frames, and the step of the low-latency drive. The library does not report
// its latency; every shell that compensates it (the command line, the plug-in) reads it here. Any
// thread: pure functions.
#pragma once

#include <cstdint>

namespace corvane {

// 1 up to 50 kHz, 2 up to 100 kHz, 4 above.
constexpr std::int32_t RateFactorFor(std::int64_t sampleRate) {
  return sampleRate > 100000 ? 4 : sampleRate > 50000 ? 2 : 1;
}

// 1.2 frames of 4096 per rate factor, to the nearest frame: 4915.2, 9830.4
// and 19660.8 never tie, so integer arithmetic rounds them exactly.
constexpr std::int32_t BlockLengthFor(std::int64_t sampleRate) {
  return (RateFactorFor(sampleRate) * 49152 + 5) / 10;
}

// The engine's frame length N: 4096 per rate factor.
constexpr std::int32_t FrameLengthFor(std::int64_t sampleRate) {
  return 4096 * RateFactorFor(sampleRate);
}

// Consecutive frames overlap by 3N/8, so each starts N - 3N/8 after the last.
constexpr std::int32_t FrameHopFor(std::int64_t sampleRate) {
  const std::int32_t n = FrameLengthFor(sampleRate);
  return n - 3 * n / 8;
}

// The output trails the input by the overlap (3N/8) less the ramp (N/16):
// 1280 frames per rate factor.
constexpr std::int32_t EngineDelayFor(std::int64_t sampleRate) {
  const std::int32_t n = FrameLengthFor(sampleRate);
  return 3 * n / 8 - n / 16;
}

// Buffers of at most one block make the effect gather whole blocks, one
// block late: the delay of the re-blocking mode.
constexpr std::int64_t ReblockingLatencyFor(std::int64_t sampleRate) {
  return static_cast<std::int64_t>(EngineDelayFor(sampleRate)) + BlockLengthFor(sampleRate);
}

// The low-latency drive (the LV2 plug-in's): the effect in its direct
// mode, handed steps of 256 frames per rate factor however the host cuts
// its buffers, so that its output lags by the engine's delay plus one step:
// 1536 frames per rate factor (34.8 ms at 44.1 kHz, 32 ms at 48 kHz).
constexpr std::int32_t LowLatencyStepFor(std::int64_t sampleRate) {
  return 256 * RateFactorFor(sampleRate);
}
constexpr std::int64_t LowLatencyFor(std::int64_t sampleRate) {
  return static_cast<std::int64_t>(EngineDelayFor(sampleRate)) + LowLatencyStepFor(sampleRate);
}

static_assert(EngineDelayFor(44100) == 1280 && BlockLengthFor(44100) == 4915);
// Within the 45 ms past which a lag behind the picture is noticed.
static_assert(LowLatencyFor(44100) * 1000 <= 45 * 44100 &&
              LowLatencyFor(48000) * 1000 <= 45 * 48000);
static_assert(EngineDelayFor(96000) == 2560 && BlockLengthFor(96000) == 9830);
static_assert(BlockLengthFor(192000) == 19661);

}  // namespace corvane
