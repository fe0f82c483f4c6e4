// SPDX-License-Identifier: MIT
#include "support/baseline.h"

void DrawPictureByHand(std::uint32_t *pixels)
{
    for (int y = 0; y < kWindowHeight; ++y) {
        // The imaginary part depends on y alone, so each row works it out once.
        const double ci = ImaginaryPartByHand(y);
        for (int x = 0; x < kWindowWidth; ++x)
            pixels[x + y * kWindowWidth] = PixelByHand(RealPartByHand(x), ci);
    }
}
