/*
 * Splits each incoming block into overlapping frames and writes the processed frames back into the
 * same block. LoadFrame builds a frame in work_ from two sources: the saved input history in
 * inputTail_ and blockCopy_, a copy of the block taken at frame 1. The copy is needed because
 * StoreFrame overwrites the block in place. The last frame of a block refreshes inputTail_ for the
 * next block. StoreFrame cross-fades the frame against outputTail_ and then replaces outputTail_
 * with the faded frame. Consistency checks skip the out-of-range work, count it in checkFailures_
 * and report a fixed message.
 */
#include "channel.h"

#include <algorithm>

#include "engine/buffer_calculator.h"
#include "platform/diagnostics.h"
#include "platform/float_convert.h"

namespace corvane {

namespace {
// Starting capacity of every buffer; the constructor's SetFrameSize then grows work_ and both
// tails for the real frame length.
constexpr std::int32_t kInitialCapacity = 8;

// The consistency checks' messages, numbered as the checks are.
constexpr const char* kCarriedPastWork =
    "error 1: the samples carried into a frame do not fit in the frame buffer; "
    "the copy was cut short";
constexpr const char* kFramePastWork =
    "error 2: a frame is longer than the frame buffer; the copy was cut short";
constexpr const char* kKeptFramePastWork =
    "error 3: the frame buffer is shorter than a frame; "
    "the frame kept for the cross-fade was cut short";
constexpr const char* kOutputSpanPastWork =
    "error 4: a frame's output span reaches past the frame buffer; the output was cut short";
constexpr const char* kRampStartPastWork =
    "error 5: the frame's rising edge reaches past the frame buffer; those samples were skipped";
constexpr const char* kRampEndPastWork =
    "error 6: the frame's falling edge reaches past the frame buffer; those samples were skipped";
constexpr const char* kScalePastWork =
    "error 7: the frame to be scaled reaches past the frame buffer; those samples were skipped";
constexpr const char* kCrossFadePastWork =
    "error 8: the cross-fade reaches past the frame buffer; those samples were skipped";
}  // namespace

TChannel::TChannel(bool aWithOutputTail, float aOverlapFraction, float aRampFraction,
                   std::int32_t aFrameLength)
    : withOutputTail_(aWithOutputTail),
      overlapFraction_(aOverlapFraction),
      rampFraction_(aRampFraction),
      work_(false, kInitialCapacity),
      inputTail_(false, kInitialCapacity),
      outputTail_(false, kInitialCapacity),
      blockCopy_(false, kInitialCapacity) {
  // The fractions are initialised above in declaration order, so SetFrameSize can already derive
  // the overlap and ramp lengths from them.
  SetFrameSize(aFrameLength);
}

void TChannel::SetFrameSize(std::int32_t aN) {
  frameSize_ = aN;
  // The lengths are rounded from the fractions; for example 128 × 0.25 gives an overlap of 32
  // samples.
  overlapLength_ = platform::RoundToInt(static_cast<double>(aN) * overlapFraction_);
  rampLength_ = platform::RoundToInt(static_cast<double>(aN) * rampFraction_);
  work_.EnsureCapacity(aN + 4);
  work_.SetLength(aN + 2);
  inputTail_.SetLength(aN);
  outputTail_.SetLength(aN);
}

void TChannel::SetStereo(bool aStereo) {
  work_.SetStereo(aStereo);
  inputTail_.SetStereo(aStereo);
  outputTail_.SetStereo(aStereo);
}

void TChannel::Clear() {
  work_.Clear();
  inputTail_.Clear();
  outputTail_.Clear();
  blockCopy_.Clear();
}

void TChannel::ReserveBlockCopy(bool aStereo, std::int32_t aCapacity) {
  blockCopy_.SetStereo(aStereo);
  blockCopy_.EnsureCapacity(aCapacity);
}

// Counts one failure and reports one message, for checks that skip a whole copy rather than single
// elements.
void TChannel::Fail(const char* message) {
  ++checkFailures_;
  platform::ReportDiagnostic(message);
}

void TChannel::LoadFrame(const tBufferCalculator& aCalculator, std::int32_t aFrame,
                         const tSmartBuffer& aBlock) {
  const std::int32_t n = frameSize_;
  if (aFrame == 1) {
    blockCopy_.MatchFormat(aBlock);
    blockCopy_.LoadFrom(aBlock, 0, aBlock.Length(), 0, false);
  }
  // The frame ends at its last new sample; what lies before the block comes
  // from the input history.
  const std::int64_t end =
      static_cast<std::int64_t>(aCalculator.NewStart(aFrame)) + aCalculator.NewCount(aFrame);
  // Example with n = 128, NewStart = 0, NewCount = 40: end = 40 and start = -88, so 88 samples
  // come from the history.
  const std::int64_t start = end - n;
  const auto carried = static_cast<std::int32_t>(std::clamp<std::int64_t>(-start, 0, n));

  if (carried > work_.Capacity() || inputTail_.Length() < n) Fail(kCarriedPastWork);
  // Continuing the example, inputTail_[40..127] fills work_[0..87], the most recent 88 history
  // samples.
  if (carried > 0) work_.LoadFrom(inputTail_, n - carried, carried, 0, false);

  if (n > work_.Capacity()) Fail(kFramePastWork);
  const auto from = static_cast<std::int32_t>(std::max<std::int64_t>(start, 0));
  // The remaining n - carried samples come from the untouched copy, starting at block position
  // max(start, 0). In the example that is blockCopy_[0..39] into work_[88..127].
  work_.LoadFrom(blockCopy_, from, n - carried, carried, false);

  // The history moves on only after the last frame, because every earlier frame of the block still
  // reads the old inputTail_.
  if (aFrame == aCalculator.FrameCount()) CarryInput(aCalculator.BlockLength());
  FadeEdges();
}

// InputTail keeps the last FrameSize input samples before the next block.
void TChannel::CarryInput(std::int32_t aBlockLength) {
  const std::int32_t n = frameSize_;
  if (aBlockLength <= 0) return;
  // A block at least a frame long leaves only its own last n samples as history. A shorter block
  // shifts the old history left by its length and appends itself; for example n = 128 and a block
  // of 50 keep old samples 50..127 and add 50 new ones.
  if (aBlockLength >= n) {
    inputTail_.LoadFrom(blockCopy_, aBlockLength - n, n, 0, false);
  } else {
    inputTail_.LoadFrom(inputTail_, aBlockLength, n - aBlockLength, 0, false);
    inputTail_.LoadFrom(blockCopy_, 0, aBlockLength, n - aBlockLength, false);
  }
}

void TChannel::FadeEdges() {
  const std::int32_t n = frameSize_;
  const std::int32_t capacity = work_.Capacity();
  const int channels = work_.Stereo() ? 2 : 1;
  bool failedLow = false;
  bool failedHigh = false;
  // Weights run i / rampLength, so sample 0 and sample n - 1 become zero. A ramp of 4 gives the
  // weights 0, 0.25, 0.5 and 0.75 at both ends.
  for (std::int32_t i = 0; i < rampLength_; ++i) {
    const float w = static_cast<float>(i) / static_cast<float>(rampLength_);
    const std::int32_t mirror = n - 1 - i;
    for (int c = 0; c < channels; ++c) {
      float* x = work_.ChannelData(c);
      if (i < capacity) {
        x[i] *= w;
      } else {
        ++checkFailures_;
        failedLow = true;
      }
      if (mirror >= 0 && mirror < capacity) {
        x[mirror] *= w;
      } else {
        ++checkFailures_;
        failedHigh = true;
      }
    }
  }
  // Failures are counted per sample and per channel but reported once per frame.
  if (failedLow) platform::ReportDiagnostic(kRampStartPastWork);
  if (failedHigh) platform::ReportDiagnostic(kRampEndPastWork);
}

void TChannel::Scale(float aGain) {
  const std::int32_t n = frameSize_;
  // The divisor is an integer division; with n = 128 and a gain of 1, every sample is multiplied
  // by 1/64.
  const float x = aGain / static_cast<float>(n / 2);
  const std::int32_t limit = std::clamp(n, 0, work_.Capacity());
  const int channels = work_.Stereo() ? 2 : 1;
  for (int c = 0; c < channels; ++c) {
    float* data = work_.ChannelData(c);
    for (std::int32_t i = 0; i < limit; ++i) data[i] *= x;
  }
  // Each skipped sample in each channel counts as one failure.
  if (limit < n) {
    checkFailures_ += static_cast<std::uint64_t>(n - limit) * static_cast<std::uint64_t>(channels);
    platform::ReportDiagnostic(kScalePastWork);
  }
}

void TChannel::CrossFade(std::int32_t aFrom, std::int32_t aOffset) {
  const std::int32_t span = CrossFadeLength();
  if (span <= 0) return;
  const std::int32_t workCapacity = work_.Capacity();
  const std::int32_t tailCapacity = outputTail_.Capacity();
  const int channels = work_.Stereo() ? 2 : 1;
  bool failed = false;
  for (std::int32_t i = aFrom; i < aFrom + span; ++i) {
    // d rises from 0 towards (span - 1) / span, so the first faded sample is entirely the previous
    // frame.
    const float d = static_cast<float>(i - aFrom) / static_cast<float>(span);
    // The previous frame started aOffset samples earlier, so its sample at aOffset + i lies at the
    // same block position as sample i.
    const std::int32_t previous = aOffset + i;
    const bool inside = i >= 0 && i < workCapacity && previous >= 0 && previous < tailCapacity;
    for (int c = 0; c < channels; ++c) {
      if (!inside) {
        ++checkFailures_;
        failed = true;
        continue;
      }
      float* x = work_.ChannelData(c);
      const float* before = outputTail_.ChannelData(c);
      x[i] = d * x[i] + (1.0f - d) * before[previous];
    }
  }
  if (failed) platform::ReportDiagnostic(kCrossFadePastWork);
}

void TChannel::StoreFrame(const tBufferCalculator& aCalculator, std::int32_t aFrame,
                          tSmartBuffer& aBlock) {
  const std::int32_t n = frameSize_;
  const std::int32_t hop = n - overlapLength_;
  // The frame started `offset` samples after the previous one (the last
  // frame of the previous block ended where this block starts).
  const std::int32_t offset = aCalculator.NewCount(aFrame);
  const std::int32_t end = aCalculator.NewStart(aFrame) + offset;
  // Output span of the frame: frame samples RampLength .. RampLength + hop - 1
  // go to block positions end - hop .. end - 1. Positions before the block
  // were written by earlier blocks, so the frame then starts its output, and
  // its cross-fade, at the first position of the block.
  const std::int32_t dst = end - hop;
  // Example with n = 128, overlap 32, ramp 4 and end = 40: hop = 96, dst = -56 and skipped = 56.
  // The frame therefore writes its samples 60..99 into block positions 0..39.
  const std::int32_t skipped = dst < 0 ? -dst : 0;
  const std::int32_t from = rampLength_ + skipped;

  if (withOutputTail_) CrossFade(from, offset);
  if (work_.Capacity() < n) Fail(kKeptFramePastWork);
  // This runs after the cross-fade, so the next frame fades against this frame's faded samples.
  if (withOutputTail_) outputTail_.LoadFrom(work_, 0, n, 0, false);
  if (rampLength_ + hop > work_.Capacity()) Fail(kOutputSpanPastWork);
  aBlock.LoadFrom(work_, from, hop - skipped, std::max(dst, 0), false);
}

}  // namespace corvane
