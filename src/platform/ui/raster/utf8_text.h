// UTF-8 decoding shared by the text renderers (FreeType on Linux, GDI on
// Windows), so that both read a caption as the same code points: a stray
// continuation byte, an invalid lead byte or a broken sequence becomes one
// U+FFFD, and a sequence cut off at the end becomes one U+FFFD as well.
// Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane::platform {

std::vector<char32_t> DecodeUtf8(std::string_view text);

// The code points as UTF-16 (surrogate pairs above U+FFFF), for the wide
// text functions of Windows.
std::u16string ToUtf16(const std::vector<char32_t>& codePoints);

}  // namespace corvane::platform
