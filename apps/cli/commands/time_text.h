// Times as people write them on the command line and read them in messages:
// "90", "1:30", "1:30.5" or "1:02:03". Any thread: pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::cli {

// The longest time the command line takes (--start, --duration): far
// beyond any recording (a thousand hours), and short enough that every
// frame count and text made of it is exact.
inline constexpr double kLongestTimeSeconds = 1000.0 * 3600.0;

// Seconds, or none for text that is not such a time (or is negative).
std::optional<double> ParseTime(std::string_view text);

// "0:07.5", "3:12.0", "1:02:03.0".
std::string FormatTime(double seconds);

// A time on the command line as a frame count at `sampleRate`, rounded to
// the nearest frame.
std::int64_t SecondsToFrames(double seconds, std::int64_t sampleRate);

}  // namespace corvane::cli
