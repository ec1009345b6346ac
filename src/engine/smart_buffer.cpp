#include "smart_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/engine_error.h"
#include "platform/float_convert.h"
#include "platform/fp_mask.h"

namespace corvane {

tSmartBuffer::tSmartBuffer(bool stereo, std::int32_t capacity) : stereo_(stereo) {
  EnsureCapacity(capacity);
}

tSmartBuffer::~tSmartBuffer() { FreeStorage(); }

void tSmartBuffer::FreeStorage() {
  if (capacity_ > 0) {
    left_.reset();
    right_.reset();
    capacity_ = 0;
  }
}

void tSmartBuffer::EnsureCapacity(std::int32_t n) {
  if (n <= capacity_) return;
  const auto count = static_cast<std::size_t>(n);
  std::unique_ptr<float[]> left(new float[count]());
  std::unique_ptr<float[]> right(stereo_ ? new float[count]() : nullptr);
  left_ = std::move(left);
  right_ = std::move(right);
  capacity_ = n;
}

void tSmartBuffer::SetLength(std::int32_t n) {
  EnsureCapacity(n);
  length_ = n;
}

void tSmartBuffer::SetStereo(bool on) {
  if (on == stereo_) return;
  const std::int32_t keep = capacity_;
  FreeStorage();
  stereo_ = on;
  EnsureCapacity(keep);
}

void tSmartBuffer::MatchFormat(const tSmartBuffer& other) {
  if (capacity_ < other.capacity_ || stereo_ != other.stereo_) {
    FreeStorage();
    stereo_ = other.stereo_;
    EnsureCapacity(other.capacity_);
  }
  SetLength(other.length_);
}

void tSmartBuffer::Clear() {
  if (capacity_ <= 0) return;
  const auto n = static_cast<std::size_t>(std::clamp(length_, 0, capacity_));
  std::fill_n(left_.get(), n, 0.0f);
  if (stereo_) std::fill_n(right_.get(), n, 0.0f);
}

void tSmartBuffer::LoadFrom(const tSmartBuffer& source, int aChannel, std::int32_t aFromPos,
                            std::int32_t aCount, std::int32_t aToPos, bool aGrow) {
  if (aFromPos < 0) {
    throw EngineError("tSmartBuffer.LoadFrom called with aFromPos = " + std::to_string(aFromPos));
  }
  if (aToPos < 0) {
    throw EngineError("tSmartBuffer.LoadFrom called with aToPos = " + std::to_string(aToPos));
  }
  if (aChannel < 0 || aChannel > 2) {
    throw EngineError("tSmartBuffer.LoadFrom called with aChannel = " + std::to_string(aChannel));
  }
  const std::int32_t limit = aGrow ? capacity_ : length_;
  if (aFromPos >= source.length_ || aToPos >= limit) return;
  // Positions are below lengths that fit in 32 bits; widen for the sums.
  std::int64_t count = aCount;
  if (aFromPos + count > source.length_) count = source.length_ - aFromPos;
  if (aToPos + count > limit) count = limit - aToPos;
  // The source may have been told a length beyond its capacity.
  if (aFromPos + count > source.capacity_) count = source.capacity_ - aFromPos;

  if (count > 0) {
    const auto n = static_cast<std::size_t>(count);
    // A mono source has only channel 0: every channel request reads it.
    const int srcFirst = (aChannel == 2 || !source.stereo_) ? 0 : aChannel;
    const int srcSecond = !source.stereo_ ? 0 : (aChannel == 2 ? 1 : aChannel);
    std::memmove(left_.get() + aToPos, source.ChannelData(srcFirst) + aFromPos, n * sizeof(float));
    if (stereo_) {
      std::memmove(right_.get() + aToPos, source.ChannelData(srcSecond) + aFromPos,
                   n * sizeof(float));
    }
  }
  if (aGrow) length_ = static_cast<std::int32_t>(aToPos + count);
}

void tSmartBuffer::LoadFromInterleaved(const void* data, int kind, std::int32_t channels,
                                       std::int32_t frames, bool adaptStereo) {
  platform::ApplyFloatingPointMask();
  SetLength(std::max(frames, 0));
  if (adaptStereo) SetStereo(channels == 2);
  if (frames <= 0) return;
  const auto n = static_cast<std::size_t>(frames);
  float* left = left_.get();
  float* right = right_.get();

  if (kind == kSamplePcm16) {
    const auto* s = static_cast<const std::int16_t*>(data);
    constexpr float kScale = 1.0f / 32768.0f;
    if (channels == 2) {
      for (std::size_t i = 0; i < n; ++i) {
        left[i] = s[2 * i] * kScale;
        if (stereo_) right[i] = s[2 * i + 1] * kScale;
      }
    } else {
      for (std::size_t i = 0; i < n; ++i) {
        left[i] = s[i] * kScale;
        if (stereo_) right[i] = left[i];
      }
    }
    return;
  }

  const auto* f = static_cast<const float*>(data);
  if (channels == 2) {
    for (std::size_t i = 0; i < n; ++i) {
      left[i] = f[2 * i];
      if (stereo_) right[i] = f[2 * i + 1];
    }
  } else {
    std::memcpy(left, f, n * sizeof(float));
    if (stereo_) std::memcpy(right, f, n * sizeof(float));
  }
}

std::int16_t FloatToPcm16(float x) {
  const long double scaled = static_cast<long double>(x) * 32767.0L;
  if (std::isnan(scaled)) return 0;
  const double rounded = platform::RoundHalfEven(static_cast<double>(scaled));
  return static_cast<std::int16_t>(std::clamp(rounded, -32768.0, 32767.0));
}

void tSmartBuffer::StoreToInterleaved(void* data, int kind, std::int32_t channels,
                                      std::int32_t frames) const {
  platform::ApplyFloatingPointMask();
  const std::int32_t count = std::min({frames, length_, capacity_});
  if (count <= 0) return;
  const auto n = static_cast<std::size_t>(count);
  const float* left = left_.get();
  const float* right = stereo_ ? right_.get() : left_.get();

  if (kind == kSamplePcm16) {
    auto* s = static_cast<std::int16_t*>(data);
    if (channels == 2) {
      for (std::size_t i = 0; i < n; ++i) {
        s[2 * i] = FloatToPcm16(left[i]);
        s[2 * i + 1] = FloatToPcm16(right[i]);
      }
    } else {
      for (std::size_t i = 0; i < n; ++i) s[i] = FloatToPcm16(left[i]);
    }
    return;
  }

  auto* f = static_cast<float*>(data);
  if (channels == 2) {
    for (std::size_t i = 0; i < n; ++i) {
      f[2 * i] = left[i];
      f[2 * i + 1] = right[i];
    }
  } else {
    std::memcpy(f, left, n * sizeof(float));
  }
}

}  // namespace corvane
