/*
 * Parses and formats the colon-separated times of the command line, and converts seconds to frame
 * counts. ParseTime reads the fields left to right, multiplying the running total by 60 before
 * adding each new field. FormatTime rounds to tenths once and derives every field from that one
 * integer, so carries come out right: 59.96 becomes 600 tenths and prints "1:00.0".
 */
#include "commands/time_text.h"

#include <cmath>
#include <cstdio>

#include "commands/parameter_set.h"
#include "platform/float_convert.h"

namespace corvane::cli {

std::optional<double> ParseTime(std::string_view text) {
  double total = 0.0;
  int fields = 0;
  while (true) {
    const std::size_t colon = text.find(':');
    const std::string_view field = text.substr(0, colon);
    const bool last = colon == std::string_view::npos;
    double value = 0.0;
    // Any sign is refused here, although ParseNumber alone would accept '+' and '-'.
    if (field.empty() || field.front() == '-' || field.front() == '+' ||
        !ParseNumber(field, value)) {
      return std::nullopt;
    }
    // Hours and minutes are whole; minutes and seconds after a colon below 60.
    if (!last && value != std::floor(value)) return std::nullopt;
    // The first field may exceed 59 ("120:00" is 7200 s); later fields may not ("1:75" is
    // refused).
    if (fields > 0 && value >= 60.0) return std::nullopt;
    total = total * 60.0 + value;
    // At most three fields are allowed. "1:02:03" runs 1, then 62, then 3723 seconds.
    if (++fields > 3) return std::nullopt;
    if (last) break;
    text.remove_prefix(colon + 1);
  }
  return total;
}

std::string FormatTime(double seconds) {
  // Negative values and NaN both print as 0.
  if (!(seconds >= 0.0)) seconds = 0.0;
  const std::int64_t tenths = platform::RoundToInt64(seconds * 10.0);
  const std::int64_t whole = tenths / 10;
  char text[48];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%lld",
                  static_cast<long long>(whole / 3600), static_cast<long long>(whole / 60 % 60),
                  static_cast<long long>(whole % 60), static_cast<long long>(tenths % 10));
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld.%lld", static_cast<long long>(whole / 60),
                  static_cast<long long>(whole % 60), static_cast<long long>(tenths % 10));
  }
  return text;
}

std::int64_t SecondsToFrames(double seconds, std::int64_t sampleRate) {
  // Rounded to the nearest frame, not truncated.
  return platform::RoundToInt64(seconds * static_cast<double>(sampleRate));
}

}  // namespace corvane::cli
