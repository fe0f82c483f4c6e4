// SPDX-License-Identifier: MIT
#include "baseline.h"

void DrawPictureByHand(std::uint32_t *pixels)
{
    for (int y = 0; y < kBaselineHeight; ++y) {
        // The view's mapping, carried in long double and rounded once, as
        // the picture needs (column 432 would be lost in doubles).
        const double ci = static_cast<double>(static_cast<long double>(y - 240) * 4 / 640);
        for (int x = 0; x < kBaselineWidth; ++x) {
            const double cr = static_cast<double>(static_cast<long double>(x - 320) * 4 / 640 -
                                                  static_cast<long double>(0.7));
            double zr = 0.0;
            double zi = 0.0;
            int n = 0;
            while (n < 256 && zr * zr + zi * zi <= 16.0) {
                const double nextRe = zr * zr - zi * zi + cr;
                zi = 2.0 * zr * zi + ci;
                zr = nextRe;
                ++n;
            }
            const std::uint32_t level = static_cast<std::uint32_t>(n);
            pixels[x + y * kBaselineWidth] =
                n == 256 ? 0xFF000000u : 0xFF000000u | level << 16 | level << 8 | (128 + level / 2);
        }
    }
}
