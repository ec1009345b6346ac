// The text interface on Windows, through GDI: the font is made with
// CreateFontIndirect from the face name, height and weight of the TFont
// (GDI's negative height is the em height in pixels, a positive one the
// cell height, exactly as TFont means them), without anti-aliasing, and the
// text is drawn with TextOut in white on black into a 32-bit DIB section;
// every lit pixel is one pixel of text. GDI resolves the face names itself
// ("MS Sans Serif" is a system bitmap face there), so no name is replaced.
//
// Each call makes its own memory device context, font and DIB section and
// releases them before it returns: nothing is held between calls, so any
// thread may call, and nothing is left to release when the library is
// unloaded (no GDI call from the loader's notifications).
#include "platform/ui/raster/text_renderer.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>

#include "platform/float_convert.h"
#include "platform/ui/raster/utf8_text.h"

namespace corvane::platform {
namespace {

std::wstring Wide(std::string_view text) {
  const std::u16string u16 = ToUtf16(DecodeUtf8(text));
  return std::wstring(u16.begin(), u16.end());
}

// A memory device context with the font selected, for one call.
class TGdiFont {
 public:
  explicit TGdiFont(const TFont& font) {
    LOGFONTW logFont{};
    logFont.lfHeight =
        font.height != 0 ? font.height : -RoundToInt(8.0 * ScreenPixelsPerInch() / 72.0);
    logFont.lfWeight = font.bold ? FW_BOLD : FW_NORMAL;
    logFont.lfCharSet = DEFAULT_CHARSET;
    logFont.lfOutPrecision = OUT_DEFAULT_PRECIS;
    logFont.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    logFont.lfQuality = NONANTIALIASED_QUALITY;
    logFont.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    const std::wstring face = Wide(font.name);
    std::wcsncpy(logFont.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    dc_ = CreateCompatibleDC(nullptr);
    font_ = CreateFontIndirectW(&logFont);
    if (dc_ != nullptr && font_ != nullptr) previous_ = SelectObject(dc_, font_);
  }
  ~TGdiFont() {
    if (previous_ != nullptr) SelectObject(dc_, previous_);
    if (font_ != nullptr) DeleteObject(font_);
    if (dc_ != nullptr) DeleteDC(dc_);
  }
  TGdiFont(const TGdiFont&) = delete;
  TGdiFont& operator=(const TGdiFont&) = delete;

  bool Ready() const { return previous_ != nullptr; }
  HDC Dc() const { return dc_; }

  // The extent of the text in this font, its width the advance: where
  // TextOut leaves the pen. Empty when GDI cannot measure.
  TTextExtent Advance(const std::wstring& text) const {
    TEXTMETRICW metrics{};
    if (!Ready() || GetTextMetricsW(dc_, &metrics) == 0) return {};
    TTextExtent extent;
    extent.height = metrics.tmHeight;
    extent.ascent = metrics.tmAscent;
    if (text.empty()) return extent;
    // (The memory context draws into its 1 x 1 stock bitmap here.)
    SetTextAlign(dc_, TA_TOP | TA_LEFT | TA_UPDATECP);
    MoveToEx(dc_, 0, 0, nullptr);
    TextOutW(dc_, 0, 0, text.c_str(), static_cast<int>(text.size()));
    POINT pen{};
    GetCurrentPositionEx(dc_, &pen);
    SetTextAlign(dc_, TA_TOP | TA_LEFT | TA_NOUPDATECP);
    extent.width = pen.x;
    return extent;
  }

  // Calls plot(x, y) for every pixel TextOut lights for the text, with the
  // cell's top-left corner at (0, 0). `extent` is the text's Advance.
  void Draw(const std::wstring& text, const TTextExtent& extent,
            const std::function<void(int, int)>& plot) const {
    if (!Ready() || text.empty() || extent.height <= 0) return;
    // A margin on every side takes the parts of glyphs that reach beyond
    // their advance or their cell (overhangs, and the extra width of a face
    // that GDI makes bold itself).
    const int margin = extent.height + static_cast<int>(text.size());
    const int width = extent.width + 2 * margin;
    const int height = extent.height + 2 * margin;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr) return;
    if (bits != nullptr) {
      HGDIOBJ previous = SelectObject(dc_, bitmap);
      auto* pixels = static_cast<std::uint32_t*>(bits);
      std::fill(pixels, pixels + static_cast<std::ptrdiff_t>(width) * height, 0u);
      SetBkMode(dc_, TRANSPARENT);
      SetTextColor(dc_, RGB(255, 255, 255));
      SetTextAlign(dc_, TA_TOP | TA_LEFT | TA_NOUPDATECP);
      TextOutW(dc_, margin, margin, text.c_str(), static_cast<int>(text.size()));
      GdiFlush();
      for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * width;
        for (int x = 0; x < width; ++x) {
          // Green above half: lit (text drawn without anti-aliasing is white).
          if (((row[x] >> 8) & 0xFF) >= 0x80) plot(x - margin, y - margin);
        }
      }
      SelectObject(dc_, previous);
    }
    DeleteObject(bitmap);
  }

 private:
  HDC dc_ = nullptr;
  HFONT font_ = nullptr;
  HGDIOBJ previous_ = nullptr;
};

}  // namespace

// The width is the advance, or the extent of the ink where that reaches
// further, so that a box of the measured width holds every pixel drawn (GDI
// under wine reports a bold it makes itself narrower than it draws it).
TTextExtent MeasureText(const TFont& font, std::string_view text) {
  const std::wstring wide = Wide(text);
  const TGdiFont gdi(font);
  TTextExtent extent = gdi.Advance(wide);
  int inkRight = 0;
  gdi.Draw(wide, extent, [&](int x, int) { inkRight = std::max(inkRight, x + 1); });
  extent.width = std::max(extent.width, inkRight);
  return extent;
}

void RasteriseText(const TFont& font, std::string_view text,
                   const std::function<void(int, int)>& plot) {
  const std::wstring wide = Wide(text);
  const TGdiFont gdi(font);
  gdi.Draw(wide, gdi.Advance(wide), plot);
}

// GDI hands out no font files: the name of the face it chose stands in for
// one, and is empty when no font can be made.
std::string FontFileFor(const std::string& name, bool bold) {
  TFont font;
  font.name = name;
  font.bold = bold;
  const TGdiFont gdi(font);
  if (!gdi.Ready()) return {};
  wchar_t face[LF_FACESIZE] = {};
  const int length = GetTextFaceW(gdi.Dc(), LF_FACESIZE, face);
  std::string out;
  for (int i = 0; i < length && face[i] != 0; ++i) {
    out.push_back(face[i] < 0x80 ? static_cast<char>(face[i]) : '?');
  }
  return out;
}

std::string FamilyFor(const std::string& name) { return name; }

}  // namespace corvane::platform
