# SPDX-License-Identifier: MIT
"""A window's pixels as xwd (x11-apps) writes them, read for the checks:
the header (X11/XWDFile.h) is 25 big-endian numbers, then the window's
name, the colours and the pixels. Only what this X server writes is read:
depth 24 in 32 bits, least significant byte first, 8 bits each of red,
green and blue."""

import struct


class Unreadable(Exception):
    """What kept the capture from being read, for the check's line."""


def read_xwd(capture):
    """The rows of the capture (bytes), each a list of 0xRRGGBB: (width,
    height, rows). Unreadable where it is not a whole capture of that kind."""
    if len(capture) < 80:
        raise Unreadable("xwd wrote no whole header")
    field = struct.unpack(">20I", capture[:80])
    width, height = field[4], field[5]
    layout = (field[3], field[7], field[11], field[12], field[14:17])
    if layout != (24, 0, 32, width * 4, (0xFF0000, 0x00FF00, 0x0000FF)):
        raise Unreadable(
            f"xwd wrote pixels as this check does not read them: header"
            f" {' '.join(str(number) for number in field)}"
        )
    pixels = capture[field[0] + field[19] * 12 :]
    row_bytes = width * 4
    rows = [
        [
            value & 0xFFFFFF
            for value in struct.unpack(f"<{len(row) // 4}I", row[: len(row) // 4 * 4])
        ]
        for row in (pixels[at : at + row_bytes] for at in range(0, len(pixels), row_bytes))
    ]
    return width, height, rows
