// SPDX-License-Identifier: MIT
#include "support/capture.h"

std::uint32_t ShownPixel(const CColor &colour)
{
    // Alpha is left out, so (255, 128, 0, 7) and (255, 128, 0, 255) both give 0x00FF8000.
    return (std::uint32_t{colour.r} << 16) | (std::uint32_t{colour.g} << 8) | colour.b;
}

CColor ShownColour(std::uint32_t pixel)
{
    return CColor(0xFF000000u | pixel);
}
