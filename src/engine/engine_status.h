// What an engine operation returns when one of its preconditions fails.
// The audio path never throws, allocates or formats text: a failed check
// returns one of these, bumps the diagnostic counter and leaves a fixed
// message in words in the diagnostic ring, which a reader drains off the
// audio thread (the command line's -v, the LV2 plug-in's host log, tests).
//
// Threads: any; Refuse is real-time safe.
#pragma once

#include <cstdint>

#include "platform/diagnostics.h"

namespace corvane {

enum class EngineStatus : std::uint8_t {
  kOk = 0,
  kCopyBeforeSourceStart,
  kCopyBeforeDestinationStart,
  kCopyChannelUnknown,
  kOverlapNotBelowFrame,
  kFrameRowOutOfRange,
  kBlockFrameLengthUnsupported,
  kSpectrumFrameLengthUnsupported,
  kBuffersCouldNotGrow,
};

// The fixed message of a status, in words; "" for kOk.
constexpr const char* EngineStatusText(EngineStatus status) {
  switch (status) {
    case EngineStatus::kOk: return "";
    case EngineStatus::kCopyBeforeSourceStart:
      return "a sample copy was asked to read before the start of its source; nothing was copied";
    case EngineStatus::kCopyBeforeDestinationStart:
      return "a sample copy was asked to write before the start of its destination; "
             "nothing was copied";
    case EngineStatus::kCopyChannelUnknown:
      return "a sample copy was asked for a channel other than left, right or both; "
             "nothing was copied";
    case EngineStatus::kOverlapNotBelowFrame:
      return "the frame overlap is not between 0 and the frame length, so the frames would never "
             "advance; the previous frame layout was kept";
    case EngineStatus::kFrameRowOutOfRange:
      return "a frame number outside the frame layout was asked for; it reads as 0";
    case EngineStatus::kBlockFrameLengthUnsupported:
      return "the frame length is not a power of two between 16 and 16384; "
             "the block was left as it is";
    case EngineStatus::kSpectrumFrameLengthUnsupported:
      return "the frame length is not a power of two between 4 and 16384; the spectra were left as "
             "they are";
    case EngineStatus::kBuffersCouldNotGrow:
      return "there was not enough memory for the frame buffers of a longer frame or block; "
             "the block was left as it is";
  }
  return "";
}

// Reports the status's message to the diagnostic ring (which counts it) and
// returns the status. Real-time safe: the message is a literal.
inline EngineStatus Refuse(EngineStatus status) {
  platform::ReportDiagnostic(EngineStatusText(status));
  return status;
}

}  // namespace corvane
