// Pictures saved as BMP files (24 bits per pixel, bottom-up rows, as every
// Windows and Linux image tool reads them), for the host's screenshots.
// Pure function; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::host {

// Writes width x height pixels, given top row first, each 0x00RRGGBB.
// False when the file cannot be written.
bool WriteBmp(const std::string& path, int width, int height,
              const std::vector<std::uint32_t>& pixels);

}  // namespace corvane::host
