// tSmartBuffer: the container of all audio inside the effect and the engine.
// One or two channels of 32-bit float samples in separate (planar) arrays,
// a capacity in frames that only grows, and a length of frames in use. It
// converts the shell's interleaved 16-bit or float buffers to and from its
// planar form and copies clipped ranges between buffers.
//
// Threads: a buffer belongs to one thread at a time (the audio thread for
// the engine's buffers). No operation allocates unless it has to grow.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/engine_status.h"

namespace corvane {

// Sample kinds of the shell's buffers: 1 = 32-bit IEEE float, 2 = 16-bit
// signed integer; every other kind is handled as float.
enum SampleKind : std::uint8_t { kSampleUnsupported = 0, kSampleFloat32 = 1, kSamplePcm16 = 2 };

class tSmartBuffer {
 public:
  tSmartBuffer(bool stereo, std::int32_t capacity);
  ~tSmartBuffer();
  tSmartBuffer(const tSmartBuffer&) = delete;
  tSmartBuffer& operator=(const tSmartBuffer&) = delete;

  bool Stereo() const { return stereo_; }
  std::int32_t Capacity() const { return capacity_; }
  std::int32_t Length() const { return length_; }
  float* Left() { return left_.get(); }
  float* Right() { return right_.get(); }
  const float* Left() const { return left_.get(); }
  const float* Right() const { return right_.get(); }
  // Channel 0 is Left, 1 is Right (none for a mono buffer).
  float* ChannelData(int channel) { return channel == 0 ? left_.get() : right_.get(); }
  const float* ChannelData(int channel) const { return channel == 0 ? left_.get() : right_.get(); }

  // Releases the storage; the length is kept.
  void FreeStorage();
  // Grows to n frames per channel when n exceeds the capacity. The new
  // storage is allocated (zero-filled) before the old one is released, so a
  // failed allocation leaves the buffer as it was. Contents are not kept.
  void EnsureCapacity(std::int32_t n);
  // EnsureCapacity(n), then Length := n.
  void SetLength(std::int32_t n);
  // Switches the layout at the same capacity; contents are lost when it changes.
  void SetStereo(bool on);
  // Takes the other buffer's layout and at least its capacity, and its length.
  void MatchFormat(const tSmartBuffer& other);
  // Zeroes the first Length frames of each channel.
  void Clear();

  // Copies up to aCount frames of the source from aFromPos to aToPos,
  // clipped to the source's length and to this buffer's capacity (aGrow) or
  // length. aChannel: 0 left, 1 right (the mono channel of a mono source),
  // 2 channel for channel. A negative position or a channel outside 0..2
  // copies nothing and returns its status (reported to the diagnostic
  // ring). Source and destination may be the same buffer.
  EngineStatus LoadFrom(const tSmartBuffer& source, int aChannel, std::int32_t aFromPos,
                        std::int32_t aCount, std::int32_t aToPos, bool aGrow);
  EngineStatus LoadFrom(const tSmartBuffer& source, std::int32_t aFromPos, std::int32_t aCount,
                        std::int32_t aToPos, bool aGrow) {
    return LoadFrom(source, 2, aFromPos, aCount, aToPos, aGrow);
  }

  // Fills the buffer from `frames` interleaved frames of the given kind;
  // channels = 2 means stereo, anything else one sample per frame. With
  // adaptStereo the buffer takes the data's layout.
  void LoadFromInterleaved(const void* data, int kind, std::int32_t channels, std::int32_t frames,
                           bool adaptStereo);
  // Writes the first min(frames, Length) frames back; the rest of the data
  // keeps what it held. 16-bit output is rounded and saturated.
  void StoreToInterleaved(void* data, int kind, std::int32_t channels, std::int32_t frames) const;

 private:
  bool stereo_;
  std::int32_t capacity_ = 0;
  std::unique_ptr<float[]> left_;
  std::unique_ptr<float[]> right_;
  std::int32_t length_ = 0;
};

// Converts one float sample to 16-bit: x * 32767 rounded to nearest (halves
// to even) and saturated to -32768..32767; NaN gives 0.
std::int16_t FloatToPcm16(float x);

}  // namespace corvane
