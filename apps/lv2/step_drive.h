// StepDrive: how the plug-in feeds the effect, through the library's
// exports, with low latency and an output that does not depend on how the
// host cuts its buffers.
//
// The effect runs in its direct mode: Restart hands it one silent buffer
// longer than a block, which makes it choose that mode and leaves its
// history silent. From then on it is handed steps of exactly Step() frames
// (256 per rate factor), gathered from the host's buffers whatever their
// length, 1 frame or 8192: the host's samples go into the step buffer in
// place of the samples the last step gave back, and the step is processed
// when it is full. So the effect always sees the same steps of the same
// stream, and the output is the same sample for sample for any host
// blocks; it lags the input by the engine's delay plus one step,
// LowLatencyFor (1536 frames per rate factor: 34.8 ms at 44.1 kHz), which
// the plug-in reports on its latency port.
//
// A step is shorter than a frame. The effect then computes one whole frame
// for each step, ending at the step's last sample, its earlier samples
// taken from the input history; the step's output is the first stretch of
// that frame's cross-fade from the previous frames' output, which the
// frame carries on beyond the step. Each output sample is thus a blend of
// the last few frames that moves on by a little at every step (a step is a
// quarter of the cross-fade), and the output is continuous at every step's
// edges. The cost is one frame's transform per step, the same for every
// host block size: ten times the frames of a drive in whole frame hops
// (the command line's), a few percent of one core.
//
// Threads: Prepare, WarmUp and Restart on the host's instantiation thread
// (instantiate, activate), never while Process runs; Process on the audio
// thread, where it allocates nothing, takes no lock and does no I/O.
#pragma once

#include <cstdint>
#include <vector>

#include "corvane/CorvaneX20.h"

namespace corvane::lv2 {

class StepDrive {
 public:
  // Sizes every buffer for an effect whose input format (stereo float at
  // this rate) is set; the effect is not owned. False when memory is short.
  bool Prepare(CorvaneEffect effect, std::int64_t sampleRate);
  // Runs every path of the effect once (the direct mode's first buffer and
  // its steps, with the centre stage and the lifter on a voiced signal), so
  // that every buffer the audio thread will need exists; the parameters are
  // left as they were.
  bool WarmUp();
  // Starts the stream afresh: the effect stopped, set to its direct mode by
  // a silent buffer (with both stages off, so that its history is exact
  // silence), and the step buffer silent.
  void Restart();
  // Takes `frames` frames of planar stereo input and gives the output of
  // as many frames; an output may be the same buffer as an input.
  void Process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
               std::uint32_t frames);

  std::int32_t Step() const { return step_; }
  // Frames by which the output lags the input.
  std::int64_t Latency() const { return latency_; }

 private:
  CorvaneEffect effect_ = nullptr;
  std::int64_t sampleRate_ = 0;
  std::int32_t step_ = 0;
  std::int64_t latency_ = 0;
  // Frames of the step taken from the host so far.
  std::int32_t filled_ = 0;
  // Interleaved, one step: frames 0 .. filled_ - 1 hold the host's samples
  // of the step being gathered, the rest the last processed step's output
  // still to be given out; each host frame takes the place of the output
  // frame it receives.
  std::vector<float> stepBuffer_;
  // Interleaved, longer than a block: the first buffer of a stream.
  std::vector<float> start_;
};

}  // namespace corvane::lv2
