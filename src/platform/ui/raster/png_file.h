// Saving bitmaps as PNG files (8-bit RGB) for tests and for people to look
// at, and reading them back for comparisons.
#pragma once

#include <string>

#include "platform/ui/raster/bitmap.h"

namespace corvane::platform {

// Writes the bitmap as a PNG file through `descriptor`, open for writing,
// at its current position. Returns 0, or why it could not: the system's
// error number of the write that failed (ENOSPC for a full disk, EFBIG),
// EINVAL for a bitmap without pixels, ENOMEM. libpng's own messages are
// never printed. Any thread.
int WritePng(const TBitmap& bitmap, int descriptor);

// Writes the bitmap to `path`; false when the file cannot be written. Any
// thread.
bool SavePng(const TBitmap& bitmap, const std::string& path);

// Reads an 8-bit RGB or RGBA PNG (alpha dropped) into the bitmap; false
// and the bitmap left alone when the file is missing or of another kind.
// Any thread.
bool LoadPng(const std::string& path, TBitmap& bitmap);

}  // namespace corvane::platform
