/*
 * Sizes the engine's stereo channel and frame layout for a frame length, then processes a block
 * frame by frame. For each frame it loads samples, transforms both channels, lets the spectral
 * core work on the two spectra, transforms back, scales by the output gain and stores the frame's
 * output. Prepare allocates ahead, so ProcessBlock's own sizing finds the buffers large enough.
 */
#include "block_processor.h"

#include <algorithm>
#include <new>

#include "engine/fft.h"

namespace corvane {

namespace {

// n & (n - 1) is zero only for powers of two: 4096 & 4095 is 0 and passes, while 4915 fails.
bool SupportedFrameLength(std::int32_t n) {
  return n >= 16 && n <= TSpectralCore::kMaxFrameLength && (n & (n - 1)) == 0;
}

}  // namespace

TBlockProcessor::TBlockProcessor()
    : channel_(true, kOverlapFraction, kRampFraction, kInitialFrameLength) {}

void TBlockProcessor::Prepare(std::int32_t aFrameLength, std::int32_t aLongestBlock) {
  // An unsupported length returns with the sizes left as they were; ProcessBlock then refuses that
  // length.
  if (!SupportedFrameLength(aFrameLength)) return;
  channel_.SetStereo(true);
  channel_.SetFrameSize(aFrameLength);
  channel_.ReserveBlockCopy(true, aLongestBlock);
  calculator_.Reserve(aLongestBlock, aFrameLength, channel_.OverlapLength());
}

EngineStatus TBlockProcessor::ProcessBlock(tSmartBuffer& aBlock, const TSettingsSource& aSettings,
                                           std::int32_t aFrameLength, float aSampleRate) {
  // Capping at Capacity keeps frame loads and stores within the block's storage even if Length
  // exceeds it.
  const std::int32_t length = std::min(aBlock.Length(), aBlock.Capacity());
  // The centre stage needs both channels: a mono block stays as it is.
  if (length <= 0 || !aBlock.Stereo()) return EngineStatus::kOk;
  if (!SupportedFrameLength(aFrameLength))
    return Refuse(EngineStatus::kBlockFrameLengthUnsupported);
  const std::int32_t n = aFrameLength;
  // Sizing allocates only for a frame length or block beyond what Prepare
  // sized (never in the effect, which prepares at format time).
  EngineStatus layout = EngineStatus::kOk;
  try {
    channel_.SetStereo(true);
    channel_.SetFrameSize(n);
    channel_.ReserveBlockCopy(true, aBlock.Capacity());
    layout = calculator_.Configure(length, n, channel_.OverlapLength());
  } catch (const std::bad_alloc&) {
    return Refuse(EngineStatus::kBuffersCouldNotGrow);
  }
  if (layout != EngineStatus::kOk) return layout;
  const float gain = aSettings.ReadOutputGain();
  tSmartBuffer& work = channel_.Work();
  // Frames count from 1, matching the calculator's rows 1 to FrameCount.
  for (std::int32_t f = 1; f <= calculator_.FrameCount(); ++f) {
    channel_.LoadFrame(calculator_, f, aBlock);
    RealFFT(work.Left(), n / 2, +1);
    RealFFT(work.Right(), n / 2, +1);
    // Read per frame, so a parameter set mid-block reaches the next frame.
    const TSpectralSettings settings = aSettings.ReadSpectralSettings();
    core_.ProcessSpectrum(work.Left(), work.Right(), n, settings, aSampleRate);
    RealFFT(work.Left(), n / 2, -1);
    RealFFT(work.Right(), n / 2, -1);
    channel_.Scale(gain);
    channel_.StoreFrame(calculator_, f, aBlock);
  }
  return EngineStatus::kOk;
}

}  // namespace corvane
