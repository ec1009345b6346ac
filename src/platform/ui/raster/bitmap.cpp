/*
 * Stores pixels row by row at index y * width + x. SetPixel and Fill keep only the low 24 bits of
 * a colour. Reads and writes outside the bitmap are handled here rather than by callers. The
 * canvas is made on first use and points at this bitmap.
 */
#include "platform/ui/raster/bitmap.h"

#include <algorithm>

#include "platform/ui/raster/canvas.h"

namespace corvane::platform {

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int width, int height, TColor fill) {
  SetSize(width, height);
  Fill(fill);
}

TBitmap::~TBitmap() = default;

void TBitmap::Assign(const TBitmap& other) {
  if (&other == this) return;
  width_ = other.width_;
  height_ = other.height_;
  // The canvas is not copied: this bitmap keeps its own, still drawing on itself.
  pixels_ = other.pixels_;
  transparent_ = other.transparent_;
  mode_ = other.mode_;
  transparentColour_ = other.transparentColour_;
}

void TBitmap::SetSize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_) return;
  // Builds a white buffer of the new size and copies the overlapping top-left block row by row.
  // For example, 4 x 3 to 2 x 5 copies the first 2 pixels of rows 0 to 2 and leaves rows 3 and 4
  // white.
  std::vector<TColor> next(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                           kWhite);
  const int w = std::min(width, width_);
  const int h = std::min(height, height_);
  for (int y = 0; y < h; ++y) {
    std::copy_n(pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_, w,
                next.begin() + static_cast<std::ptrdiff_t>(y) * width);
  }
  pixels_ = std::move(next);
  width_ = width;
  height_ = height;
}

TColor TBitmap::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return kNoPixel;
  return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                 static_cast<std::size_t>(x)];
}

void TBitmap::SetPixel(int x, int y, TColor c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
          static_cast<std::size_t>(x)] = c & 0xFFFFFF;
}

void TBitmap::Fill(TColor c) { std::fill(pixels_.begin(), pixels_.end(), c & 0xFFFFFF); }

TColor TBitmap::TransparentColor() const {
  if (mode_ == TTransparentMode::Fixed) return transparentColour_;
  // Auto mode reads the bottom-left pixel; a bitmap with no pixels falls back to white.
  const TColor bottomLeft = Pixel(0, height_ - 1);
  return bottomLeft == kNoPixel ? kWhite : bottomLeft;
}

void TBitmap::SetTransparentColor(TColor c) {
  transparentColour_ = c & 0xFFFFFF;
  mode_ = TTransparentMode::Fixed;
}

TCanvas& TBitmap::Canvas() {
  if (!canvas_) canvas_ = std::make_unique<TCanvas>(this);
  return *canvas_;
}

}  // namespace corvane::platform
