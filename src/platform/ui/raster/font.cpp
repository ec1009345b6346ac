/*
 * Keeps the screen resolution in a relaxed atomic and converts TFont heights to points and back.
 */
#include "platform/ui/raster/font.h"

#include <atomic>

#include "platform/float_convert.h"

namespace corvane::platform {
namespace {
std::atomic<int> gPixelsPerInch{96};
}

int ScreenPixelsPerInch() { return gPixelsPerInch.load(std::memory_order_relaxed); }

void SetScreenPixelsPerInch(int ppi) {
  // A non-positive value becomes 96, so Size never divides by zero.
  gPixelsPerInch.store(ppi > 0 ? ppi : 96, std::memory_order_relaxed);
}

// Both signs count as pixels: at 96 ppi, -12 gives 12 * 72 / 96 = 9, and SetSize(9) gives -12.
int TFont::Size() const {
  if (height == 0) return 8;
  const double pixels = height < 0 ? -height : height;
  return RoundToInt(pixels * 72.0 / ScreenPixelsPerInch());
}

void TFont::SetSize(int points) {
  height = -RoundToInt(points * static_cast<double>(ScreenPixelsPerInch()) / 72.0);
}

}  // namespace corvane::platform
