// tBufferCalculator: cuts one block of samples into overlapping frames of a
// fixed length. For every frame it gives where its new samples start in the
// block and how many there are, and which stretch of the block is carried
// into the next frame. Frames are numbered from 1; row 0 holds nothing.
//
// Threads: one thread at a time (the audio thread inside the block
// processor). Configure allocates only when a block needs more rows than
// Reserve or any block before it provided; an owner that reserves for its
// longest block keeps the audio thread free of allocation.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/engine_status.h"

namespace corvane {

class tBufferCalculator {
 public:
  // Rows allocated at first and added at every growth.
  static constexpr std::int32_t kTableGrowth = 20;

  // Starts with 20 rows and a placeholder layout (block 200, frame 128,
  // overlap 32) that the first block replaces.
  tBufferCalculator();

  // Lays out a block of aBlockLength samples in frames of aFrameLength
  // samples that share aOverlap samples with their neighbours. Does nothing
  // when all three equal the values of the last call. When the frames would
  // not advance (aOverlap >= aFrameLength or a negative overlap), which
  // would otherwise never end, it keeps the last layout and returns
  // kOverlapNotBelowFrame (reported to the diagnostic ring).
  EngineStatus Configure(std::int32_t aBlockLength, std::int32_t aFrameLength,
                         std::int32_t aOverlap);
  // Grows the tables (in steps of kTableGrowth rows) so that Configure
  // allocates nothing for blocks of up to aBlockLength samples in frames of
  // this length and overlap. Owner's thread, before the audio runs.
  void Reserve(std::int32_t aBlockLength, std::int32_t aFrameLength, std::int32_t aOverlap);

  std::int32_t BlockLength() const { return blockLength_; }
  std::int32_t FrameLength() const { return frameLength_; }
  std::int32_t Overlap() const { return overlap_; }
  std::int32_t FrameCount() const { return frameCount_; }
  std::int32_t TableCapacity() const { return static_cast<std::int32_t>(newStart_.size()); }

  // The four tables by frame number. An index outside 0..TableCapacity()-1
  // reads as 0 and reports kFrameRowOutOfRange to the diagnostic ring.
  std::int32_t NewStart(std::int32_t aFrame) const { return At(newStart_, aFrame); }
  std::int32_t NewCount(std::int32_t aFrame) const { return At(newCount_, aFrame); }
  std::int32_t TailStart(std::int32_t aFrame) const { return At(tailStart_, aFrame); }
  std::int32_t TailLength(std::int32_t aFrame) const { return At(tailLength_, aFrame); }

 private:
  static std::int32_t At(const std::vector<std::int32_t>& table, std::int32_t index);
  void Grow();
  void CutTailAtBlockStart(std::int32_t row);

  std::int32_t blockLength_ = 0;
  std::int32_t frameLength_ = 0;
  std::int32_t overlap_ = 0;
  std::int32_t frameCount_ = 0;
  std::vector<std::int32_t> newStart_;
  std::vector<std::int32_t> newCount_;
  std::vector<std::int32_t> tailStart_;
  std::vector<std::int32_t> tailLength_;
};

}  // namespace corvane
