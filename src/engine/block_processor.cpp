#include "block_processor.h"

#include <algorithm>

#include "engine/fft.h"
#include "platform/diagnostics.h"

namespace corvane {

namespace {

bool SupportedFrameLength(std::int32_t n) {
  return n >= 16 && n <= TSpectralCore::kMaxFrameLength && (n & (n - 1)) == 0;
}

}  // namespace

TBlockProcessor::TBlockProcessor()
    : channel_(true, kOverlapFraction, kRampFraction, kInitialFrameLength) {}

void TBlockProcessor::ProcessBlock(tSmartBuffer& aBlock, const SettingsSource& aSettings,
                                   std::int32_t aFrameLength, float aSampleRate) {
  const std::int32_t length = std::min(aBlock.Length(), aBlock.Capacity());
  // The centre stage needs both channels: a mono block stays as it is.
  if (length <= 0 || !aBlock.Stereo()) return;
  if (!SupportedFrameLength(aFrameLength)) {
    platform::ReportDiagnostic("block processor: unsupported frame length, block left as it is");
    return;
  }
  const std::int32_t n = aFrameLength;
  const float gain = aSettings.ReadOutputGain();
  try {
    channel_.SetStereo(true);
    channel_.SetFrameSize(n);
    calculator_.Configure(length, n, channel_.OverlapLength());
    tSmartBuffer& work = channel_.Work();
    for (std::int32_t f = 1; f <= calculator_.FrameCount(); ++f) {
      channel_.LoadFrame(calculator_, f, aBlock);
      RealFFT(work.Left(), n / 2, +1);
      RealFFT(work.Right(), n / 2, +1);
      const SpectralSettings settings = aSettings.ReadSpectralSettings();
      core_.ProcessSpectrum(work.Left(), work.Right(), n, settings, aSampleRate);
      RealFFT(work.Left(), n / 2, -1);
      RealFFT(work.Right(), n / 2, -1);
      channel_.Scale(gain);
      channel_.StoreFrame(calculator_, f, aBlock);
    }
  } catch (...) {
    // The block ends here; frames not stored leave their span holding input.
  }
}

}  // namespace corvane
