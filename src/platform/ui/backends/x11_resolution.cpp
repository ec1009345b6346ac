/*
 * Works out the screen's pixels per inch for the font face rule. A connection of its own is
 * opened, and Xft.dpi is taken from the display's resource string; failing that, the default
 * screen's height in pixels is divided by its height in millimetres. Both parsers are pure and
 * give 0 for anything unusable, so ReadScreenPixelsPerInch changes the resolution only when one of
 * them yields a positive value.
 */
#include "platform/ui/backends/x11_resolution.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/float_convert.h"
#include "platform/ui/raster/font.h"
#include "platform/ui/backends/x11_display.h"

// Xlib last: its macros (None, Status, True, ...) must not meet our headers.
#include <X11/Xlib.h>

namespace corvane::platform {

namespace {

// Resolutions beyond any screen are read as no resolution.
constexpr double kMostPixelsPerInch = 10000.0;

int WholePixelsPerInch(double ppi) {
  // The negated test also rejects NaN, which strtod accepts; 96.4, for example, becomes 96.
  if (!(ppi > 0.0) || ppi > kMostPixelsPerInch) return 0;
  return RoundToInt(ppi);
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

}  // namespace

int PixelsPerInchFromResources(const char* resources) {
  if (resources == nullptr) return 0;
  std::string_view rest(resources);
  int found = 0;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const std::size_t colon = line.find(':');
    // Lines without a colon, or naming another resource, are skipped; "Xft.dpi:\t96" gives 96.
    if (colon == std::string_view::npos || Trimmed(line.substr(0, colon)) != "Xft.dpi") continue;
    const std::string value(Trimmed(line.substr(colon + 1)));
    char* parsed = nullptr;
    // The copy gives strtod a terminated string; trailing text such as "96px" leaves parsed short
    // of the end, so that entry counts as 0.
    const double ppi = std::strtod(value.c_str(), &parsed);
    // The last line that names it wins, as in the resource database.
    found = parsed != value.c_str() && *parsed == '\0' ? WholePixelsPerInch(ppi) : 0;
  }
  return found;
}

int PixelsPerInchFromScreen(int pixels, int millimetres) {
  if (pixels <= 0 || millimetres <= 0) return 0;
  // For example, 1080 pixels over 286 mm gives 1080 * 25.4 / 286 = 95.9, rounded to 96.
  return WholePixelsPerInch(pixels * 25.4 / millimetres);
}

void ReadScreenPixelsPerInch() {
  const std::unique_ptr<TX11Connection> connection = TX11Connection::Open();
  if (!connection) return;
  Display* display = connection->Get();
  // The connection closes when the function returns; a display with no resource string yields
  // null, which the parser turns into 0.
  int ppi = PixelsPerInchFromResources(XResourceManagerString(display));
  if (ppi == 0) {
    const int screen = DefaultScreen(display);
    ppi = PixelsPerInchFromScreen(DisplayHeight(display, screen), DisplayHeightMM(display, screen));
  }
  if (ppi > 0) SetScreenPixelsPerInch(ppi);
}

}  // namespace corvane::platform
