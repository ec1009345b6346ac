// TBlockProcessor: the engine's entry for one block of stereo audio. It lays
// the block out in overlapping frames, and frame by frame assembles the
// frame, transforms both channels, lets the spectral core work on the two
// spectra, transforms back, applies the output gain and writes the frame's
// share of output into the block. The block comes back holding the
// processed input of Delay() samples earlier; blocks of any length follow
// each other seamlessly.
//
// Threads: ProcessBlock on the audio thread, one block at a time. The
// owner sizes the channel (Channel().SetFrameSize, SetStereo, Clear) on its
// own thread while no block runs.
#pragma once

#include <cstdint>

#include "engine/buffer_calculator.h"
#include "engine/channel.h"
#include "engine/smart_buffer.h"
#include "engine/spectral_core.h"
#include "engine/spectral_settings.h"

namespace corvane {

class TBlockProcessor {
 public:
  // Frame overlap and edge ramps as fractions of the frame length.
  static constexpr float kOverlapFraction = 0.375f;
  static constexpr float kRampFraction = 0.0625f;
  static constexpr std::int32_t kInitialFrameLength = 4096;

  TBlockProcessor();
  TBlockProcessor(const TBlockProcessor&) = delete;
  TBlockProcessor& operator=(const TBlockProcessor&) = delete;

  // Replaces the Length() frames of aBlock by processed output, in place.
  // The output gain is read once per block, the spectral settings once per
  // frame. aFrameLength must be a power of two from 16 to 16384; aSampleRate
  // gives the frequency of each bin. A mono or empty block, or an
  // unsupported frame length, leaves the block as it is. Raises nothing: a
  // failure ends the block, and spans not yet stored keep their input.
  void ProcessBlock(tSmartBuffer& aBlock, const SettingsSource& aSettings, std::int32_t aFrameLength,
                    float aSampleRate);

  TChannel& Channel() { return channel_; }
  const TChannel& Channel() const { return channel_; }
  const tBufferCalculator& Calculator() const { return calculator_; }
  TSpectralCore& Core() { return core_; }
  const TSpectralCore& Core() const { return core_; }

 private:
  tBufferCalculator calculator_;
  TChannel channel_;
  TSpectralCore core_;
};

}  // namespace corvane
