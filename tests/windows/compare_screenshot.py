#!/usr/bin/env python3
"""Compares the Windows editor's screenshot (a BMP file saved by
`corvane-host editor --screenshot`) with the Linux build's headless picture
of the same editor (a PNG file from `corvane editor --png`), pixel for
pixel, outside the text areas: text is drawn by GDI on Windows and by
FreeType on Linux, with different glyphs. Everything else (surfaces,
panels, recesses, buttons, knob faces, dots and ticks) is drawn by the same
code and must be the same.

The text areas come from the editor's layout table
(src/editor/edit_form_layout.cpp): every caption's box, widened for the
other renderer's text widths and the shadow; the read-out's box; and each
knob's box except the disc of its face, dot and ticks (its scale legends lie
around that disc).

Usage: compare_screenshot.py WINDOWS.bmp LINUX.png LAYOUT.cpp [DIFF.png]
Exits 0 when the pictures match outside the text areas; otherwise says
where they differ (and writes the differing pixels to DIFF.png if given).
"""
import re
import struct
import sys
import zlib

KNOB_WIDTH, KNOB_HEIGHT = 94, 84
FACE_RADIUS = 25  # the face (diameter 42), its dot and its ticks (radius 24)


def read_bmp(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"BM":
        raise ValueError(path + " is not a BMP file")
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    if bits not in (24, 32):
        raise ValueError(path + ": %d bits per pixel" % bits)
    step = bits // 8
    row_bytes = (width * step + 3) & ~3
    rows = []
    for y in range(abs(height)):
        source = (abs(height) - 1 - y) if height > 0 else y
        start = offset + source * row_bytes
        row = data[start:start + width * step]
        rows.append([(row[x * step + 2], row[x * step + 1], row[x * step]) for x in range(width)])
    return width, abs(height), rows


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + " is not a PNG file")
    at, idat = 8, b""
    width = height = None
    while at < len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError(path + ": only 8-bit RGB or RGBA, not interlaced")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def write_png(path, width, height, rows):
    raw = b"".join(b"\x00" + bytes(v for pixel in row for v in pixel) for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def text_areas(layout_source):
    """Rectangles (left, top, right, bottom) and knob discs to leave out."""
    with open(layout_source) as f:
        text = f.read()
    boxes, discs = [], []
    constants = dict(re.findall(r'constexpr const char\* (\w+) = "((?:[^"\\]|\\.)*)";', text))
    captions = re.findall(r'Caption\("\w+",\s*"\w+",\s*(\w+|"(?:[^"\\]|\\.)*"),\s*(-?\d+),\s*(-?\d+),'
                          r'\s*(\d+)', text)
    for caption, left, top, width in captions:
        words = caption[1:-1] if caption.startswith('"') else constants.get(caption, "x" * 40)
        left, top, width = int(left), int(top), int(width)
        # The text may outgrow its box (auto size), to the right or, aligned
        # right, to the left: up to 7 pixels a character with either
        # renderer.
        spare = max(0, 7 * len(words) - width) + 6
        boxes.append((left - spare, top - 2, left + width + spare, top + 13 + 3))
    readout = re.search(r'\.name = "labLCDRange".*?\.left = (\d+),\s*\.top = (\d+),\s*\.width = (\d+),'
                        r'\s*\.height = (\d+)', text, re.S)
    if readout:
        left, top, width, height = map(int, readout.groups())
        boxes.append((left - 2, top - 2, left + width + 2, top + height + 2))
    knobs = re.findall(r'Knob\("\w+",\s*(\d+),\s*(\d+),', text)
    for left, top in knobs:
        left, top = int(left), int(top)
        boxes.append((left, top, left + KNOB_WIDTH, top + KNOB_HEIGHT))
        discs.append((left + KNOB_WIDTH // 2, top + KNOB_HEIGHT // 2))
    return len(captions), bool(readout), len(knobs), boxes, discs


def in_text(x, y, boxes, discs):
    for cx, cy in discs:
        if (x - cx) ** 2 + (y - cy) ** 2 <= FACE_RADIUS ** 2:
            return False
    return any(l <= x < r and t <= y < b for l, t, r, b in boxes)


def main():
    if len(sys.argv) not in (4, 5):
        print(__doc__, file=sys.stderr)
        return 2
    bw, bh, shot = read_bmp(sys.argv[1])
    pw, ph, snapshot = read_png(sys.argv[2])
    if (bw, bh) != (pw, ph):
        print("FAILED: the screenshot is %dx%d, the Linux picture %dx%d" % (bw, bh, pw, ph))
        return 1
    captions, readout, knobs, boxes, discs = text_areas(sys.argv[3])
    if captions < 29 or not readout or knobs != 13:
        print("FAILED: the layout table was not read (%d captions, read-out %s, %d knobs)" %
              (captions, readout, knobs))
        return 1
    compared = differing = 0
    bounds = [bw, bh, -1, -1]
    diff = [[(0, 0, 0)] * bw for _ in range(bh)]
    for y in range(bh):
        for x in range(bw):
            if in_text(x, y, boxes, discs):
                diff[y][x] = (40, 40, 40)
                continue
            compared += 1
            if shot[y][x] != snapshot[y][x]:
                differing += 1
                bounds = [min(bounds[0], x), min(bounds[1], y), max(bounds[2], x), max(bounds[3], y)]
                diff[y][x] = (255, 0, 255)
    if len(sys.argv) == 5:
        write_png(sys.argv[4], bw, bh, diff)
    share = compared / float(bw * bh)
    if differing:
        print("FAILED: %d of %d compared pixels differ, within x %d..%d, y %d..%d" %
              (differing, compared, bounds[0], bounds[2], bounds[1], bounds[3]))
        return 1
    # The knobs' boxes (their legends) are nearly half the picture.
    if share < 0.4:
        print("FAILED: only %.0f%% of the picture was compared" % (100 * share))
        return 1
    print("the screenshot matches the Linux picture in all %d pixels outside the text areas (%.0f%% of it)" %
          (compared, 100 * share))
    return 0


if __name__ == "__main__":
    sys.exit(main())
