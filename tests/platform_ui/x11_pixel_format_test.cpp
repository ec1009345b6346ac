// Colours in the pixel layouts of X11 TrueColor visuals: the usual 24-bit
// 0x00RRGGBB, its mirror, 16-bit 5-6-5 (high bits kept), and masks no colour
// of ours can fill.
#include <gtest/gtest.h>

#include "platform/ui/backends/x11_pixel_format.h"

using corvane::platform::MakeColour;
using corvane::platform::TX11PixelFormat;

TEST(X11PixelFormat, PlacesEachChannelWhereTheVisualsMaskSaysKeepingItsHighBits) {
  const auto colour = MakeColour(0x12, 0x9A, 0xFE);  // 0x00FE9A12
  struct Case {
    const char* what;
    std::uint32_t red, green, blue;
    std::uint32_t pixel;
  };
  const Case cases[] = {
      {"24-bit RGB", 0xFF0000, 0x00FF00, 0x0000FF, 0x129AFE},
      {"24-bit BGR", 0x0000FF, 0x00FF00, 0xFF0000, 0xFE9A12},
      {"16-bit 5-6-5", 0xF800, 0x07E0, 0x001F,
       (0x12u >> 3) << 11 | (0x9Au >> 2) << 5 | (0xFEu >> 3)},
      {"30-bit 10-10-10 is refused", 0x3FF00000, 0x000FFC00, 0x000003FF, 0},
  };
  for (const Case& c : cases) {
    const TX11PixelFormat format(c.red, c.green, c.blue);
    if (c.pixel == 0) {
      EXPECT_FALSE(format.Usable()) << c.what;
      continue;
    }
    EXPECT_TRUE(format.Usable()) << c.what;
    EXPECT_EQ(format.Convert(colour), c.pixel) << c.what;
    EXPECT_EQ(format.Convert(0), 0u) << c.what;
  }
  EXPECT_FALSE(TX11PixelFormat(0xFF0000, 0, 0xFF).Usable());             // a channel missing
  EXPECT_FALSE(TX11PixelFormat(0xF0F000, 0x00000F, 0x0F0000).Usable());  // a mask in two pieces
}
