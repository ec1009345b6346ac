// TChannel: assembles the engine's overlapping analysis frames from
// consecutive blocks and puts the processed frames back together. One
// instance serves both channels of a stereo stream.
//
// A frame is FrameSize samples long and ends at its last new sample (from
// the layout of tBufferCalculator). The part of a frame that lies before the
// current block comes from InputTail, which holds the last FrameSize input
// samples before the block, so blocks of any length, also shorter than a
// frame, give whole frames. Frame edges carry short linear ramps that never
// reach the output. Each processed frame is cross-faded with the previous
// frame over OverlapLength - 2 * RampLength samples, starting where its
// output starts, and writes its share of output into the block in place;
// the output is the input delayed by OverlapLength - RampLength samples.
//
// Failing consistency checks ("error 1" to "error 8", each followed by what
// failed in words) skip the element or the copy that would leave a buffer,
// count it and report the message to the diagnostic sink; processing
// carries on. The checks cannot fail once SetFrameSize sized the buffers.
//
// Threads: the audio thread drives the frames; SetFrameSize, SetStereo and
// Clear are also called by the effect's owner while no block runs.
#pragma once

#include <cstdint>

#include "engine/smart_buffer.h"

namespace corvane {

class tBufferCalculator;

class TChannel {
 public:
  // aWithOutputTail: keep the previous frame and cross-fade into it (the
  // effect always does). The buffers start mono and are then sized for
  // aFrameLength.
  TChannel(bool aWithOutputTail, float aOverlapFraction, float aRampFraction,
           std::int32_t aFrameLength);
  TChannel(const TChannel&) = delete;
  TChannel& operator=(const TChannel&) = delete;

  // Sets the frame length and the derived lengths; grows Work to N + 4 and
  // the tails to N when they are smaller (a grown buffer starts silent) and
  // sets their lengths to N + 2, N and N. The frame length is recorded
  // before the buffers grow; if growing fails (the failure propagates), the
  // checks keep every later access inside the buffers.
  void SetFrameSize(std::int32_t aN);
  // Switches Work and both tails to the layout; a buffer whose layout
  // changes loses its contents.
  void SetStereo(bool aStereo);
  // Returns every buffer to silence (the stream starts again).
  void Clear();
  // Gives the untouched copy of the block the layout and room of blocks of
  // up to aCapacity frames, so that taking the copy allocates nothing for
  // them. Owner's thread, while no block runs.
  void ReserveBlockCopy(bool aStereo, std::int32_t aCapacity);

  // Builds frame aFrame of the block in Work (both channels of a stereo
  // layout) and ramps its edges. Frame 1 takes an untouched copy of the
  // block; the last frame of the block refreshes InputTail.
  void LoadFrame(const tBufferCalculator& aCalculator, std::int32_t aFrame,
                 const tSmartBuffer& aBlock);
  // Multiplies the frame by aGain / (N div 2).
  void Scale(float aGain);
  // Cross-fades the frame into the previous one, keeps it as OutputTail and
  // writes its output span into the block (clipped to the block's length).
  void StoreFrame(const tBufferCalculator& aCalculator, std::int32_t aFrame, tSmartBuffer& aBlock);

  std::int32_t FrameSize() const { return frameSize_; }
  std::int32_t OverlapLength() const { return overlapLength_; }
  std::int32_t RampLength() const { return rampLength_; }
  // Samples over which a frame fades in from the previous one.
  std::int32_t CrossFadeLength() const { return overlapLength_ - 2 * rampLength_; }
  // The output's delay behind the input.
  std::int32_t Delay() const { return overlapLength_ - rampLength_; }

  tSmartBuffer& Work() { return work_; }
  const tSmartBuffer& Work() const { return work_; }
  const tSmartBuffer& InputTail() const { return inputTail_; }
  const tSmartBuffer& OutputTail() const { return outputTail_; }

  // Elements and copies skipped by failing consistency checks so far.
  std::uint64_t CheckFailures() const { return checkFailures_; }

 private:
  void FadeEdges();
  // Fades frame samples aFrom .. aFrom + CrossFadeLength() - 1 in from the
  // previous frame, which started aOffset samples earlier.
  void CrossFade(std::int32_t aFrom, std::int32_t aOffset);
  void CarryInput(std::int32_t aBlockLength);
  void Fail(const char* message);

  bool withOutputTail_;
  float overlapFraction_;
  float rampFraction_;
  std::int32_t frameSize_ = 0;
  std::int32_t overlapLength_ = 0;
  std::int32_t rampLength_ = 0;
  tSmartBuffer work_;
  tSmartBuffer inputTail_;
  tSmartBuffer outputTail_;
  tSmartBuffer blockCopy_;
  std::uint64_t checkFailures_ = 0;
};

}  // namespace corvane
