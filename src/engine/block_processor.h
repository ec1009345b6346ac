// TBlockProcessor: the engine's entry for one block of stereo audio. It lays
// the block out in overlapping frames, and frame by frame assembles the
// frame, transforms both channels, lets the spectral core work on the two
// spectra, transforms back, applies the output gain and writes the frame's
// share of output into the block. The block comes back holding the
// processed input of Delay() samples earlier; blocks of any length follow
// each other seamlessly.
//
// Threads: ProcessBlock on the audio thread, one block at a time. The
// owner calls Prepare and Channel().Clear on its own thread while no block
// runs; after Prepare, blocks of that frame length and of up to the
// prepared length allocate nothing.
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

  // Sizes every buffer for stereo frames of aFrameLength samples (a power
  // of two from 16 to 16384) and blocks of up to aLongestBlock frames.
  // Allocates; the owner's thread, while no block runs. A failed allocation
  // propagates (std::bad_alloc) and leaves the sizes reached so far.
  void Prepare(std::int32_t aFrameLength, std::int32_t aLongestBlock);

  // Replaces the Length() frames of aBlock by processed output, in place.
  // The output gain is read once per block, the spectral settings once per
  // frame. aFrameLength must be a power of two from 16 to 16384; aSampleRate
  // gives the frequency of each bin. A mono or empty block leaves the block
  // as it is. Throws nothing and returns the status of a failed
  // precondition (reported to the diagnostic ring): an unsupported frame
  // length leaves the block as it is. A frame length or block longer than
  // Prepare sized first sizes the buffers (which allocates); when that
  // fails the block is left as it is.
  EngineStatus ProcessBlock(tSmartBuffer& aBlock, const TSettingsSource& aSettings,
                            std::int32_t aFrameLength, float aSampleRate);

  TChannel& Channel() { return channel_; }
  const TChannel& Channel() const { return channel_; }
  TSpectralCore& Core() { return core_; }
  const TSpectralCore& Core() const { return core_; }

 private:
  tBufferCalculator calculator_;
  TChannel channel_;
  TSpectralCore core_;
};

}  // namespace corvane
