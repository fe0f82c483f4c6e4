// SPDX-License-Identifier: MIT
// What the tests saw of a window, and how a pixel of the program's buffer
// reads there.
#ifndef CORVELLASYNE_TESTS_CAPTURE_H
#define CORVELLASYNE_TESTS_CAPTURE_H

#include "screen.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A window shows no alpha: a colour reads back as 0x00RRGGBB, and such a
// pixel as that colour, opaque.
std::uint32_t ShownPixel(const CColor &colour);
CColor ShownColour(std::uint32_t pixel);

// What a window showed: 0x00RRGGBB for each pixel, row-major.
struct Capture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(x + y * width)]; }
    CColor ColourAt(int x, int y) const { return ShownColour(At(x, y)); }
};

#endif
