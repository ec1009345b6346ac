#include "smart_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include "engine/engine_status.h"
#include "platform/float_convert.h"
#include "platform/fp_mask.h"

#if defined(__SSE2__)
#  include <emmintrin.h>
#endif

namespace corvane {

#if defined(__SSE2__)
namespace {

// The sample conversions four frames at a time. Each value goes through the
// same IEEE operations as the scalar conversion below (int16 to float is
// exact and the scale a power of two; float times 32767 is exact in double).

// Four 16-bit samples (the low half of v) as floats times 1/32768.
inline __m128 FloatsFromPcm16(__m128i v) {
  const __m128i wide = _mm_srai_epi32(_mm_unpacklo_epi16(_mm_setzero_si128(), v), 16);
  return _mm_mul_ps(_mm_cvtepi32_ps(wide), _mm_set1_ps(1.0f / 32768.0f));
}

// Two samples: x * 32767 in double, NaN to 0, saturated, rounded by the
// unit's rounding mode (to nearest, halves to even, as the callers check).
inline __m128i Pcm16FromDoubles(__m128d x) {
  const __m128d scaled = _mm_mul_pd(x, _mm_set1_pd(32767.0));
  const __m128d ordered = _mm_and_pd(scaled, _mm_cmpord_pd(scaled, scaled));
  const __m128d limited =
      _mm_max_pd(_mm_min_pd(ordered, _mm_set1_pd(32767.0)), _mm_set1_pd(-32768.0));
  return _mm_cvtpd_epi32(limited);
}

// Four samples to four 32-bit integers within the 16-bit range.
inline __m128i Pcm16FromFloats(__m128 v) {
  return _mm_unpacklo_epi64(Pcm16FromDoubles(_mm_cvtps_pd(v)),
                            Pcm16FromDoubles(_mm_cvtps_pd(_mm_movehl_ps(v, v))));
}

// Rounding to nearest is the unit's default; a shell that changed it gets
// the scalar conversion, which does not depend on the mode.
bool RoundsToNearest() { return (_mm_getcsr() & 0x6000u) == 0; }

}  // namespace
#endif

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

EngineStatus tSmartBuffer::LoadFrom(const tSmartBuffer& source, int aChannel, std::int32_t aFromPos,
                                    std::int32_t aCount, std::int32_t aToPos, bool aGrow) {
  if (aFromPos < 0) return Refuse(EngineStatus::kCopyBeforeSourceStart);
  if (aToPos < 0) return Refuse(EngineStatus::kCopyBeforeDestinationStart);
  if (aChannel < 0 || aChannel > 2) return Refuse(EngineStatus::kCopyChannelUnknown);
  const std::int32_t limit = aGrow ? capacity_ : length_;
  if (aFromPos >= source.length_ || aToPos >= limit) return EngineStatus::kOk;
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
  return EngineStatus::kOk;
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
    std::size_t i = 0;
    if (channels == 2 && stereo_) {
#if defined(__SSE2__)
      for (; i + 4 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * i));
        const __m128 a = FloatsFromPcm16(v);                         // l0 r0 l1 r1
        const __m128 b = FloatsFromPcm16(_mm_unpackhi_epi64(v, v));  // l2 r2 l3 r3
        _mm_storeu_ps(left + i, _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
        _mm_storeu_ps(right + i, _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
      }
#endif
      for (; i < n; ++i) {
        left[i] = s[2 * i] * kScale;
        right[i] = s[2 * i + 1] * kScale;
      }
    } else if (channels == 2) {
      for (; i < n; ++i) left[i] = s[2 * i] * kScale;
    } else {
      for (; i < n; ++i) {
        left[i] = s[i] * kScale;
        if (stereo_) right[i] = left[i];
      }
    }
    return;
  }

  const auto* f = static_cast<const float*>(data);
  if (channels == 2) {
    std::size_t i = 0;
    if (stereo_) {
#if defined(__SSE2__)
      for (; i + 4 <= n; i += 4) {
        const __m128 a = _mm_loadu_ps(f + 2 * i);
        const __m128 b = _mm_loadu_ps(f + 2 * i + 4);
        _mm_storeu_ps(left + i, _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
        _mm_storeu_ps(right + i, _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
      }
#endif
      for (; i < n; ++i) {
        left[i] = f[2 * i];
        right[i] = f[2 * i + 1];
      }
    } else {
      for (; i < n; ++i) left[i] = f[2 * i];
    }
  } else {
    std::memcpy(left, f, n * sizeof(float));
    if (stereo_) std::memcpy(right, f, n * sizeof(float));
  }
}

std::int16_t FloatToPcm16(float x) {
  // A float has 24 significant bits and 32767 fifteen: the product is exact
  // in double.
  const double scaled = static_cast<double>(x) * 32767.0;
  if (std::isnan(scaled)) return 0;
  const double limited = std::clamp(scaled, -32768.0, 32767.0);
  // Nearest, halves to even, by truncation, which no rounding mode affects:
  // within the 16-bit range the remainder is exact.
  const auto whole = static_cast<std::int32_t>(limited);
  const double rest = limited - whole;
  std::int32_t rounded = whole;
  if (rest > 0.5 || (rest == 0.5 && (whole & 1) != 0)) ++rounded;
  if (rest < -0.5 || (rest == -0.5 && (whole & 1) != 0)) --rounded;
  return static_cast<std::int16_t>(rounded);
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
    std::size_t i = 0;
#if defined(__SSE2__)
    if (RoundsToNearest()) {
      if (channels == 2) {
        for (; i + 4 <= n; i += 4) {
          const __m128 l = _mm_loadu_ps(left + i);
          const __m128 r = _mm_loadu_ps(right + i);
          const __m128i a = Pcm16FromFloats(_mm_unpacklo_ps(l, r));
          const __m128i b = Pcm16FromFloats(_mm_unpackhi_ps(l, r));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(s + 2 * i), _mm_packs_epi32(a, b));
        }
      } else {
        for (; i + 8 <= n; i += 8) {
          const __m128i a = Pcm16FromFloats(_mm_loadu_ps(left + i));
          const __m128i b = Pcm16FromFloats(_mm_loadu_ps(left + i + 4));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(s + i), _mm_packs_epi32(a, b));
        }
      }
    }
#endif
    if (channels == 2) {
      for (; i < n; ++i) {
        s[2 * i] = FloatToPcm16(left[i]);
        s[2 * i + 1] = FloatToPcm16(right[i]);
      }
    } else {
      for (; i < n; ++i) s[i] = FloatToPcm16(left[i]);
    }
    return;
  }

  auto* f = static_cast<float*>(data);
  if (channels == 2) {
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4) {
      const __m128 l = _mm_loadu_ps(left + i);
      const __m128 r = _mm_loadu_ps(right + i);
      _mm_storeu_ps(f + 2 * i, _mm_unpacklo_ps(l, r));
      _mm_storeu_ps(f + 2 * i + 4, _mm_unpackhi_ps(l, r));
    }
#endif
    for (; i < n; ++i) {
      f[2 * i] = left[i];
      f[2 * i + 1] = right[i];
    }
  } else {
    std::memcpy(f, left, n * sizeof(float));
  }
}

}  // namespace corvane
