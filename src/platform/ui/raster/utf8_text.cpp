/*
 * Turns UTF-8 bytes into code points and code points into UTF-16. CodePointCount counts what
 * DecodeUtf8 yields, so the length it reports matches what the renderers decode.
 */
#include "platform/ui/raster/utf8_text.h"

#include "platform/ui/raster/text_renderer.h"

namespace corvane::platform {

std::vector<char32_t> DecodeUtf8(std::string_view s) {
  std::vector<char32_t> out;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    int extra = 0;
    char32_t cp = 0;
    if (b < 0x80) {
      cp = b;
    } else if ((b & 0xE0) == 0xC0) {
      // The lead byte's low bits start cp, and each continuation adds six bits: C3 A9 gives 0x03,
      // then (0x03 << 6) | 0x29 = 0xE9.
      cp = b & 0x1F;
      extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F;
      extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07;
      extra = 3;
    } else {
      out.push_back(0xFFFD);  // a stray continuation or invalid lead byte
      ++i;
      continue;
    }
    // The last continuation byte is at index i + extra, so that index must exist; otherwise
    // decoding ends with one U+FFFD.
    if (i + static_cast<std::size_t>(extra) >= s.size()) {
      out.push_back(0xFFFD);  // truncated sequence
      break;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((c & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      // Only the lead byte is skipped, so each later byte is read again as a start of its own.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

std::u16string ToUtf16(const std::vector<char32_t>& codePoints) {
  std::u16string out;
  out.reserve(codePoints.size());
  for (char32_t cp : codePoints) {
    // Values above U+10FFFF and surrogates have no UTF-16 form and become U+FFFD.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x10000) {
      out.push_back(static_cast<char16_t>(cp));
    } else {
      // For U+1F600, v = 0xF600, giving 0xD83D and then 0xDE00.
      const char32_t v = cp - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    }
  }
  return out;
}

int CodePointCount(std::string_view text) { return static_cast<int>(DecodeUtf8(text).size()); }

}  // namespace corvane::platform
