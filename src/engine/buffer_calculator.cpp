#include "buffer_calculator.h"

#include "engine/engine_status.h"

namespace corvane {

tBufferCalculator::tBufferCalculator()
    : newStart_(kTableGrowth, 0),
      newCount_(kTableGrowth, 0),
      tailStart_(kTableGrowth, 0),
      tailLength_(kTableGrowth, 0) {
  Configure(200, 128, 32);
}

std::int32_t tBufferCalculator::At(const std::vector<std::int32_t>& table, std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= table.size()) {
    Refuse(EngineStatus::kFrameRowOutOfRange);
    return 0;
  }
  return table[static_cast<std::size_t>(index)];
}

void tBufferCalculator::Reserve(std::int32_t aBlockLength, std::int32_t aFrameLength,
                                std::int32_t aOverlap) {
  const std::int64_t hop = static_cast<std::int64_t>(aFrameLength) - aOverlap;
  if (hop <= 0 || aOverlap < 0 || aBlockLength <= 0) return;
  // Configure fills rows 1 .. frames and grows when a row reaches the last
  // one: it needs frames + 2 rows.
  const std::int64_t frames = (aBlockLength + hop - 1) / hop;
  while (TableCapacity() < frames + 2) Grow();
}

void tBufferCalculator::Grow() {
  const std::size_t rows = newStart_.size() + kTableGrowth;
  newStart_.resize(rows, 0);
  newCount_.resize(rows, 0);
  tailStart_.resize(rows, 0);
  tailLength_.resize(rows, 0);
}

// A carried stretch that would begin before the block is cut at its start.
void tBufferCalculator::CutTailAtBlockStart(std::int32_t row) {
  const auto r = static_cast<std::size_t>(row);
  if (tailStart_[r] < 0) {
    tailLength_[r] += tailStart_[r];
    tailStart_[r] = 0;
  }
}

EngineStatus tBufferCalculator::Configure(std::int32_t aBlockLength, std::int32_t aFrameLength,
                                          std::int32_t aOverlap) {
  if (aBlockLength == blockLength_ && aFrameLength == frameLength_ && aOverlap == overlap_) {
    return EngineStatus::kOk;
  }
  const std::int32_t hop = aFrameLength - aOverlap;
  if (hop <= 0 || aOverlap < 0) return Refuse(EngineStatus::kOverlapNotBelowFrame);
  blockLength_ = aBlockLength;
  frameLength_ = aFrameLength;
  overlap_ = aOverlap;

  std::int32_t pos = 0;
  std::int32_t f = 0;
  do {
    ++f;
    if (f >= TableCapacity() - 1) Grow();
    const auto r = static_cast<std::size_t>(f);
    newStart_[r] = pos;
    newCount_[r] = hop;
    // The new samples of the last frame end at the end of the block.
    if (static_cast<std::int64_t>(pos) + hop > aBlockLength) newCount_[r] = aBlockLength - pos;
    if (f > 1) {
      // The previous frame carries exactly what this frame needs to be a
      // whole frame long.
      tailLength_[r - 1] = aFrameLength - newCount_[r];
      tailStart_[r - 1] = newStart_[r] - tailLength_[r - 1];
      CutTailAtBlockStart(f - 1);
    }
    pos += newCount_[r];
  } while (pos < aBlockLength);

  // The last frame hands the block's last overlap samples to the next block.
  const auto last = static_cast<std::size_t>(f);
  tailLength_[last] = aOverlap;
  tailStart_[last] = aBlockLength - aOverlap;
  CutTailAtBlockStart(f);
  frameCount_ = f;
  return EngineStatus::kOk;
}

}  // namespace corvane
