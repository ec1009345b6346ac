// TX11PixelFormat: how a TColor (0x00BBGGRR) becomes a pixel value of a
// TrueColor visual, from the visual's three channel masks (a 24-bit visual
// usually wants 0x00RRGGBB). Channels narrower than 8 bits keep the high
// bits of the colour's byte. Free of Xlib, so it is tested without a server.
//
// Threads: a value type; any thread.
#pragma once

#include <bit>
#include <cstdint>

#include "platform/ui/raster/colour.h"

namespace corvane::platform {

class TX11PixelFormat {
 public:
  TX11PixelFormat(std::uint32_t redMask, std::uint32_t greenMask, std::uint32_t blueMask)
      : red_(Channel(redMask)), green_(Channel(greenMask)), blue_(Channel(blueMask)) {}

  // False for masks that are empty or wider than 8 bits, which no colour of
  // ours can fill.
  bool Usable() const { return red_.bits > 0 && green_.bits > 0 && blue_.bits > 0; }

  std::uint32_t Convert(TColor c) const {
    return Place(red_, RedOf(c)) | Place(green_, GreenOf(c)) | Place(blue_, BlueOf(c));
  }

 private:
  struct TChannelShape {
    int shift = 0;
    int bits = 0;  // 0: unusable
  };

  static TChannelShape Channel(std::uint32_t mask) {
    if (mask == 0) return {};
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    // The mask must be one run of at most 8 bits.
    if (bits > 8 || (mask >> shift) != (1u << bits) - 1u) return {};
    return {shift, bits};
  }

  static std::uint32_t Place(const TChannelShape& ch, std::uint8_t v) {
    return static_cast<std::uint32_t>(v >> (8 - ch.bits)) << ch.shift;
  }

  TChannelShape red_;
  TChannelShape green_;
  TChannelShape blue_;
};

}  // namespace corvane::platform
