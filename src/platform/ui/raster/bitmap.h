// An off-screen bitmap of exact 32-bit TColor pixels with an optional
// transparent colour, and the canvas that draws on it. The controls build
// their pictures here pixel by pixel; surfaces compose them.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/raster/colour.h"

namespace corvane::platform {

class TCanvas;

enum class TTransparentMode {
  Auto,   // the transparent colour is the bottom-left pixel's
  Fixed,  // the transparent colour is the one assigned
};

class TBitmap {
 public:
  // A 0 x 0 bitmap, opaque. Window thread (as for everything in this layer).
  TBitmap();
  TBitmap(int width, int height, TColor fill = kWhite);
  ~TBitmap();
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  // Copies size, pixels and transparency settings of another bitmap.
  void Assign(const TBitmap& other);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Resizing keeps the pixels that still fit at their place; new pixels are
  // white. Negative sizes count as 0.
  void SetWidth(int width) { SetSize(width, height_); }
  void SetHeight(int height) { SetSize(width_, height); }
  void SetSize(int width, int height);

  // kNoPixel outside the bitmap.
  TColor Pixel(int x, int y) const;
  // Ignored outside the bitmap; the top byte of the colour is dropped.
  void SetPixel(int x, int y, TColor c);
  void Fill(TColor c);

  // When transparent, pixels of TransparentColor() are not drawn when this
  // bitmap is drawn onto another canvas.
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool on) { transparent_ = on; }
  // Assigning a colour makes the mode Fixed.
  TColor TransparentColor() const;
  void SetTransparentColor(TColor c);
  TTransparentMode TransparentMode() const { return mode_; }

  const std::vector<TColor>& Pixels() const { return pixels_; }
  TCanvas& Canvas();

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<TColor> pixels_;
  bool transparent_ = false;
  TTransparentMode mode_ = TTransparentMode::Auto;
  TColor transparentColour_ = kWhite;
  std::unique_ptr<TCanvas> canvas_;
};

}  // namespace corvane::platform
