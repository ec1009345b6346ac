/*
 * Builds the whole picture in memory and writes it with one call: a 14-byte file header and a
 * 40-byte info header (54 bytes together), then the rows with their padding. A bad size, a failed
 * open, a short write or a failed close gives false.
 */
#include "bmp_file.h"

#include <cstdio>

namespace corvane::host {

namespace {

// Little-endian, as the BMP headers store every field; only the low 16 bits of v are written.
void Put16(std::vector<unsigned char>& out, unsigned v) {
  out.push_back(static_cast<unsigned char>(v));
  out.push_back(static_cast<unsigned char>(v >> 8));
}

void Put32(std::vector<unsigned char>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFFu);
  Put16(out, v >> 16);
}

}  // namespace

bool WriteBmp(const std::string& path, int width, int height,
              const std::vector<std::uint32_t>& pixels) {
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<std::size_t>(width) * height)
    return false;
  // Each row holds 3 bytes per pixel, rounded up to a multiple of 4: a width of 5 gives 15 bytes,
  // stored as 18.
  const std::uint32_t rowBytes = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
  const std::uint32_t imageBytes = rowBytes * static_cast<std::uint32_t>(height);
  std::vector<unsigned char> out;
  out.reserve(54 + imageBytes);
  // File header, then BITMAPINFOHEADER.
  out.push_back('B');
  out.push_back('M');
  Put32(out, 54 + imageBytes);
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(width));
  Put32(out, static_cast<std::uint32_t>(height));  // positive: bottom-up rows
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);  // BI_RGB
  Put32(out, imageBytes);
  Put32(out, 3780);  // 96 pixels per inch
  Put32(out, 3780);
  Put32(out, 0);
  Put32(out, 0);
  for (int y = height - 1; y >= 0; --y) {
    const std::uint32_t* row = pixels.data() + static_cast<std::ptrdiff_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      out.push_back(static_cast<unsigned char>(row[x]));        // blue
      out.push_back(static_cast<unsigned char>(row[x] >> 8));   // green
      out.push_back(static_cast<unsigned char>(row[x] >> 16));  // red
    }
    for (std::uint32_t pad = static_cast<std::uint32_t>(width) * 3; pad < rowBytes; ++pad)
      out.push_back(0);
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
  // The close is checked as well, since buffered bytes may only fail to reach the file when they
  // are flushed there.
  return std::fclose(file) == 0 && written;
}

}  // namespace corvane::host
