// The screen's resolution on X11, for the face rule of the editor's fonts:
// Xft.dpi from the display's resource database when it is set (what the
// desktop's settings write there), else the default screen's height in
// pixels over its physical height. The Win32 backend reads the same from
// GDI.
//
// Threads: any thread. ReadScreenPixelsPerInch opens a connection of its
// own for the read; not at library load (no window-system call there): the
// editor factory calls it before it makes an editor.
#pragma once

namespace corvane::platform {

// Xft.dpi in a resource database text ("name:\tvalue" lines, as the
// RESOURCE_MANAGER property holds them), rounded to whole pixels per inch;
// 0 when the text is null, names no Xft.dpi or gives no positive number.
int PixelsPerInchFromResources(const char* resources);

// Pixels per inch of `pixels` spread over `millimetres`, rounded; 0 when
// either is not positive.
int PixelsPerInchFromScreen(int pixels, int millimetres);

// Reads the resolution of the display $DISPLAY names into
// SetScreenPixelsPerInch; with no display, or nothing to read from it, the
// resolution stays as it was.
void ReadScreenPixelsPerInch();

}  // namespace corvane::platform
