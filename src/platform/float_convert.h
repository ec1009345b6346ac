// Float-to-integer conversions that are defined for every input: NaN gives
// 0, values beyond the target range saturate. "Round" is to the nearest
// integer with halves to even, "Trunc" towards zero, independent of the
// processor's current rounding mode. Every such conversion in the library
// goes through these.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace corvane::platform {

// Nearest integer, halves to even, as a double (NaN and infinities pass).
inline double RoundHalfEven(double x) {
  const double f = std::floor(x);
  const double diff = x - f;
  if (diff > 0.5) return f + 1.0;
  if (diff < 0.5) return f;
  return std::fmod(f, 2.0) == 0.0 ? f : f + 1.0;
}

template <typename Int>
Int SaturateToInt(double x) {
  if (std::isnan(x)) return 0;
  constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
  // The largest double strictly below 2^(bits-1) is safe for the upper end.
  constexpr double hi = -lo;
  if (x <= lo) return std::numeric_limits<Int>::min();
  if (x >= hi) return std::numeric_limits<Int>::max();
  return static_cast<Int>(x);
}

inline std::int32_t RoundToInt(double x) { return SaturateToInt<std::int32_t>(RoundHalfEven(x)); }
inline std::int32_t TruncToInt(double x) { return SaturateToInt<std::int32_t>(std::trunc(x)); }
inline std::int64_t RoundToInt64(double x) { return SaturateToInt<std::int64_t>(RoundHalfEven(x)); }

// The rounded value when it is finite and fits a 64-bit integer, else none.
inline std::optional<std::int64_t> TryRoundToInt64(double x) {
  const double r = RoundHalfEven(x);
  if (!std::isfinite(r) || r < -9223372036854775808.0 || r >= 9223372036854775808.0) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(r);
}

}  // namespace corvane::platform
