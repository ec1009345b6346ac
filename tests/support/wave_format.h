// Test helper: an input format record as a shell would fill it.
#pragma once

#include "corvane/CorvaneX20.h"

inline CorvaneWaveFormat MakeWaveFormat(int tag, int channels, int rate, int bits) {
  CorvaneWaveFormat f{};
  f.wFormatTag = static_cast<uint16_t>(tag);
  f.nChannels = static_cast<uint16_t>(channels);
  f.nSamplesPerSec = static_cast<uint32_t>(rate);
  f.wBitsPerSample = static_cast<uint16_t>(bits);
  f.nBlockAlign = static_cast<uint16_t>(channels * bits / 8);
  f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
  return f;
}
