// SPDX-License-Identifier: MIT
#include "support/known_pixels.h"

// Hands out one fixed table of positions, expected colours and reasons, built on the first call
// and shared by reference after that.
const std::vector<KnownPixel> &KnownPixels()
{
    // Both axes step 0.00625 a pixel from -2.7 - 1.5i: x = 100 gives -2.7 + 0.625 = -2.075.
    static const std::vector<KnownPixel> pixels = {
        {0, 0, CColor(2, 2, 129, 255), "-2.7 - 1.5i escapes at the second iterate"},
        {320, 240, CColor(0, 0, 0, 255), "-0.7 lies in the set"},
        {100, 100, CColor(3, 3, 129, 255), "-2.075 - 0.875i"},
        {639, 0, CColor(2, 2, 129, 255), "top right corner"},
        {639, 479, CColor(2, 2, 129, 255), "bottom right corner"},
        {432, 80, CColor(47, 47, 151, 255), "4.4e-17 - i: barely right of the imaginary axis"},
        {432, 400, CColor(47, 47, 151, 255), "4.4e-17 + i"},
        {432, 240, CColor(0, 0, 0, 255), "4.4e-17 lies in the set"},
    };
    return pixels;
}
