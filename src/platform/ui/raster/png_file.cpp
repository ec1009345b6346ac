/*
 * Encodes a TBitmap as an 8-bit RGB PNG written straight to a descriptor, and decodes 8-bit RGB or
 * RGBA PNGs into one. QuietError turns each libpng error into a longjmp to the setjmp in WritePng
 * or LoadPng, which destroys the libpng structs and reports failure. WriteToSink keeps the errno
 * of a failed write in TSink, so WritePng can return it instead of EIO. SavePng opens a path and
 * calls WritePng; LoadPng reads through stdio.
 */
#include "platform/ui/raster/png_file.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

namespace corvane::platform {
namespace {

// With this deleter, every return from LoadPng closes the file, including those after a libpng
// error.
struct TFileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, TFileCloser>;

}  // namespace

namespace {

// Where libpng's output goes, and the first error met there.
struct TSink {
  int fd = -1;
  // Stays 0 when no write failed; WritePng then reports EIO.
  int error = 0;
};

void WriteToSink(png_structp png, png_bytep data, png_size_t length) {
  TSink& sink = *static_cast<TSink*>(png_get_io_ptr(png));
  std::size_t done = 0;
  while (done < length) {
    // A write may take fewer bytes than asked, so the loop goes on until all are out; EINTR is
    // retried.
    const ssize_t n = ::write(sink.fd, data + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes sets no errno, so ENOSPC is reported for it.
    if (n <= 0) {
      sink.error = n < 0 ? errno : ENOSPC;
      // Goes through QuietError's longjmp and does not return here.
      png_error(png, "write failed");
    }
    done += static_cast<std::size_t>(n);
  }
}

// Writes go straight to the descriptor, so there is nothing to flush.
void FlushNothing(png_structp) {}

// libpng's failures and warnings end here instead of on standard error;
// the caller says what failed in its own words.
[[noreturn]] void QuietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void QuietWarning(png_structp, png_const_charp) {}

}  // namespace

int WritePng(const TBitmap& bitmap, int descriptor) {
  // A bitmap without pixels is refused before any libpng struct is made.
  if (bitmap.Width() <= 0 || bitmap.Height() <= 0) return EINVAL;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &QuietError, &QuietWarning);
  if (!png) return ENOMEM;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return ENOMEM;
  }
  TSink sink{descriptor, 0};
  std::vector<png_byte> row(static_cast<std::size_t>(bitmap.Width()) * 3);
  // Returns nonzero when a later libpng error jumps back here.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return sink.error != 0 ? sink.error : EIO;
  }
  png_set_write_fn(png, &sink, &WriteToSink, &FlushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(bitmap.Width()),
               static_cast<png_uint_32>(bitmap.Height()), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      // Red is the low byte of a TColor: 0x00336699 becomes row bytes 0x99, 0x66, 0x33.
      const TColor c = bitmap.Pixel(x, y);
      row[static_cast<std::size_t>(x) * 3 + 0] = RedOf(c);
      row[static_cast<std::size_t>(x) * 3 + 1] = GreenOf(c);
      row[static_cast<std::size_t>(x) * 3 + 2] = BlueOf(c);
    }
    png_write_row(png, row.data());
  }
  // A null info writes only the end of the image.
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return 0;
}

bool SavePng(const TBitmap& bitmap, const std::string& path) {
  // The mode 0666 is narrowed by the umask; O_CLOEXEC keeps the descriptor out of child processes.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool written = WritePng(bitmap, fd) == 0;
  // The descriptor is closed even after a failed WritePng, and a failed close also makes the
  // result false.
  return ::close(fd) == 0 && written;
}

bool LoadPng(const std::string& path, TBitmap& bitmap) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  png_byte signature[8];
  // The signature is checked before any libpng struct exists; png_set_sig_bytes below then says
  // these 8 bytes are consumed.
  if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0)
    return false;
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &QuietError, &QuietWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  std::vector<png_byte> pixels;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file.get());
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int type = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  // Palette, grey and 16-bit images are refused, and the size limit keeps the casts to int below
  // at their values.
  if (depth != 8 || (type != PNG_COLOR_TYPE_RGB && type != PNG_COLOR_TYPE_RGBA) || width > 100000 ||
      height > 100000) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  const std::size_t channels = type == PNG_COLOR_TYPE_RGBA ? 4 : 3;
  const std::size_t stride = static_cast<std::size_t>(width) * channels;
  pixels.resize(stride * height);
  // All rows go to a local buffer first: the bitmap is touched only after reading succeeds, so a
  // failure leaves it as it was.
  for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, pixels.data() + stride * y, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  bitmap.SetSize(static_cast<int>(width), static_cast<int>(height));
  for (png_uint_32 y = 0; y < height; ++y) {
    for (png_uint_32 x = 0; x < width; ++x) {
      // For RGBA the fourth byte, alpha, is skipped.
      const png_byte* p = pixels.data() + stride * y + channels * x;
      bitmap.SetPixel(static_cast<int>(x), static_cast<int>(y), MakeColour(p[0], p[1], p[2]));
    }
  }
  return true;
}

}  // namespace corvane::platform
