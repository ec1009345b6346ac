// `corvane-host process`: a raw interleaved stereo file through the DLL, as
// a shell streams it: identity queries, an effect, the format checked and
// set, the parameters set and read back, start, one transform per buffer of
// the given size, stop, free. The files are headerless 32-bit float or
// 16-bit little-endian samples, left then right (sox converts them from and
// to WAV). The input is streamed a buffer at a time, so memory does not grow
// with its length; the output is written as OUT.part and renamed when
// complete.
//
// Threads: the program's main thread.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "corvane_library.h"

namespace corvane::host {

struct ProcessRequest {
  std::string input;
  std::string output;
  bool pcm16 = false;
  std::int32_t rate = 44100;
  std::int32_t buffer = 8192;  // frames per transform call
  // Raw parameter values by index, set in this order.
  std::vector<std::pair<std::int32_t, float>> settings;
};

// Returns 0, or prints the first failure to standard error and returns 1.
int RunProcess(const ExportTable& exports, const ProcessRequest& request);

}  // namespace corvane::host
