// Turns the 38-character registry text form of a GUID,
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", into its 16-byte in-memory
// layout: a 32-bit, two 16-bit little-endian fields, then 8 bytes in order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace corvane::platform {

using GuidBytes = std::array<std::uint8_t, 16>;

// Any thread. Malformed text (wrong length, braces, hyphens or a non-hex
// digit) gives no value; it never reads outside the text.
std::optional<GuidBytes> ParseGuidText(std::string_view text);

}  // namespace corvane::platform
