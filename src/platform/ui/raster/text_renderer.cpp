#include "platform/ui/raster/text_renderer.h"

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/float_convert.h"
#include "platform/ui/raster/utf8_text.h"

namespace corvane::platform {
namespace {

// One FreeType library and one face per resolved file, for the life of the
// library, behind one lock. The FreeType library is this cache's own
// instance (FT_Init_FreeType makes a new one, shared with nobody), so
// releasing it when the library is unloaded touches nothing of the host's.
class TFaceCache {
 public:
  static TFaceCache& Instance() {
    static TFaceCache cache;
    return cache;
  }

  std::mutex& Lock() { return mutex_; }

  // The face for a font, sized; null when no face can be loaded. Lock held.
  FT_Face SizedFace(const TFont& font, int* ascent, int* descent) {
    FT_Face face = FaceFor(font.name, font.bold);
    if (!face) return nullptr;
    const int upem = face->units_per_EM > 0 ? face->units_per_EM : 2048;
    int winAscent = 0;
    int winDescent = 0;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 && os2->version != 0xFFFF) {
      winAscent = os2->usWinAscent;
      winDescent = os2->usWinDescent;
    }
    if (winAscent + winDescent <= 0) {
      winAscent = face->ascender;
      winDescent = -face->descender;
    }
    int em = 0;
    if (font.height < 0) {
      em = -font.height;
    } else if (font.height > 0) {
      em = RoundToInt(static_cast<double>(font.height) * upem / (winAscent + winDescent));
    } else {
      em = RoundToInt(8.0 * ScreenPixelsPerInch() / 72.0);
    }
    if (em < 1) em = 1;
    if (em > 2000) em = 2000;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em)) != 0) return nullptr;
    *ascent = (winAscent * em + upem - 1) / upem;
    *descent = (winDescent * em + upem - 1) / upem;
    return face;
  }

 private:
  TFaceCache() {
    if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
  }
  ~TFaceCache() {
    for (auto& [key, face] : faces_) {
      if (face) FT_Done_Face(face);
    }
    if (library_) FT_Done_FreeType(library_);
  }

  FT_Face FaceFor(const std::string& name, bool bold) {
    const auto key = std::make_pair(name, bold);
    if (auto it = faces_.find(key); it != faces_.end()) return it->second;
    FT_Face face = nullptr;
    const std::string file = FontFileFor(name, bold);
    if (library_ && !file.empty() && FT_New_Face(library_, file.c_str(), 0, &face) != 0)
      face = nullptr;
    faces_[key] = face;
    return face;
  }

  std::mutex mutex_;
  FT_Library library_ = nullptr;
  std::map<std::pair<std::string, bool>, FT_Face> faces_;
};

constexpr FT_Int32 kLoadFlags = FT_LOAD_TARGET_MONO;

// Runs fn(glyph slot, pen x) for every glyph of the text; returns the
// total advance. Lock held.
template <typename Fn>
int WalkGlyphs(FT_Face face, std::string_view text, bool render, Fn&& fn) {
  int pen = 0;
  for (char32_t cp : DecodeUtf8(text)) {
    const FT_UInt index = FT_Get_Char_Index(face, cp);
    if (FT_Load_Glyph(face, index, kLoadFlags) != 0) continue;
    if (render && FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0) continue;
    fn(face->glyph, pen);
    pen += static_cast<int>((face->glyph->advance.x + 32) >> 6);
  }
  return pen;
}

}  // namespace

std::string FamilyFor(const std::string& name) {
  if (name == "MS Sans Serif") return "Liberation Sans";
  return name;
}

// Fontconfig, set up at the first look-up and never shut down: its
// configuration and caches belong to the whole process, and a host that
// loads this library (a toolkit drawing its own text with them) goes on
// using them after the library is unloaded. FcInit only loads the default
// configuration when nobody has yet; FcFini would pull it from under
// everyone else. Since the configuration outlives this library, fontconfig
// itself is kept loaded until the process ends: a host that loaded nothing
// else using it would otherwise unload it with this library and strand the
// configuration it holds.
class TFontconfig {
 public:
  static TFontconfig& Instance() {
    static TFontconfig instance;
    return instance;
  }
  std::mutex& Lock() { return mutex_; }
  bool Ready() const { return ready_; }

 private:
  TFontconfig() : ready_(FcInit() == FcTrue) { KeepLoaded(); }

  // Marks the already loaded fontconfig as never to be unloaded. The
  // handle is deliberately never closed.
  static void KeepLoaded() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&FcInit), &info) == 0 || info.dli_fname == nullptr) return;
    (void)dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
  }
  std::mutex mutex_;
  bool ready_;
};

std::string FontFileFor(const std::string& name, bool bold) {
  TFontconfig& fc = TFontconfig::Instance();
  std::lock_guard<std::mutex> guard(fc.Lock());
  if (!fc.Ready()) return {};
  FcPattern* pattern = FcPatternCreate();
  const std::string family = FamilyFor(name);
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::string file;
  if (match) {
    FcChar8* path = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
      file = reinterpret_cast<const char*>(path);
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return file;
}

TTextExtent MeasureText(const TFont& font, std::string_view text) {
  TFaceCache& cache = TFaceCache::Instance();
  std::lock_guard<std::mutex> guard(cache.Lock());
  int ascent = 0;
  int descent = 0;
  FT_Face face = cache.SizedFace(font, &ascent, &descent);
  if (!face) return {};
  TTextExtent extent;
  extent.width = WalkGlyphs(face, text, false, [](FT_GlyphSlot, int) {});
  extent.height = ascent + descent;
  extent.ascent = ascent;
  return extent;
}

void RasteriseText(const TFont& font, std::string_view text,
                   const std::function<void(int, int)>& plot) {
  TFaceCache& cache = TFaceCache::Instance();
  std::lock_guard<std::mutex> guard(cache.Lock());
  int ascent = 0;
  int descent = 0;
  FT_Face face = cache.SizedFace(font, &ascent, &descent);
  if (!face) return;
  WalkGlyphs(face, text, true, [&](FT_GlyphSlot slot, int pen) {
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_MONO) return;
    const int originX = pen + slot->bitmap_left;
    const int originY = ascent - slot->bitmap_top;
    for (unsigned row = 0; row < bm.rows; ++row) {
      const unsigned char* line = bm.buffer + static_cast<std::ptrdiff_t>(row) * bm.pitch;
      for (unsigned col = 0; col < bm.width; ++col) {
        if (line[col >> 3] & (0x80 >> (col & 7))) {
          plot(originX + static_cast<int>(col), originY + static_cast<int>(row));
        }
      }
    }
  });
}

}  // namespace corvane::platform
