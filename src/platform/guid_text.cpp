/*
 * Checks the fixed positions of the braces and hyphens, then reads the first three groups as
 * numbers and stores each low byte first. The last eight bytes are taken two hex digits at a time,
 * in text order.
 */
#include "guid_text.h"

namespace corvane::platform {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Any other character, separators included, gives -1 and so makes the whole text invalid.
  return -1;
}

// Reads `digits` hex digits at `pos` into an unsigned value.
std::optional<std::uint64_t> ReadHex(std::string_view text, std::size_t pos, std::size_t digits) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const int d = HexDigit(text[pos + i]);
    if (d < 0) return std::nullopt;
    value = (value << 4) | static_cast<std::uint64_t>(d);
  }
  return value;
}

}  // namespace

std::optional<GuidBytes> ParseGuidText(std::string_view text) {
  // With the length fixed at 38, every position read below lies inside the text.
  if (text.size() != 38 || text[0] != '{' || text[37] != '}') return std::nullopt;
  for (std::size_t hyphen : {9u, 14u, 19u, 24u}) {
    if (text[hyphen] != '-') return std::nullopt;
  }
  const auto d1 = ReadHex(text, 1, 8);
  const auto d2 = ReadHex(text, 10, 4);
  const auto d3 = ReadHex(text, 15, 4);
  if (!d1 || !d2 || !d3) return std::nullopt;

  GuidBytes out{};
  // "{12345678-..." gives d1 = 0x12345678 and bytes 78 56 34 12.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(*d1 >> (8 * i));
  for (int i = 0; i < 2; ++i) out[4 + i] = static_cast<std::uint8_t>(*d2 >> (8 * i));
  for (int i = 0; i < 2; ++i) out[6 + i] = static_cast<std::uint8_t>(*d3 >> (8 * i));
  // The last two groups are plain bytes in text order.
  static constexpr std::size_t kBytePos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    const auto b = ReadHex(text, kBytePos[i], 2);
    if (!b) return std::nullopt;
    out[8 + i] = static_cast<std::uint8_t>(*b);
  }
  return out;
}

}  // namespace corvane::platform
