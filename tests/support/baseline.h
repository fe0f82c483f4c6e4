// SPDX-License-Identifier: MIT
// The yardstick for the program's own pass and for its pace: the same
// picture, written by hand with plain doubles and no classes. The
// benchmark's frame and the plain SDL program both draw with these.
#ifndef CORVELLASYNE_TESTS_BASELINE_H
#define CORVELLASYNE_TESTS_BASELINE_H

#include "support/program_window.h"

#include <cmath>
#include <cstdint>
#include <limits>

// The view's mapping, rounded once, as the picture needs (column 432 would
// be lost in doubles): carried in long double where that is wider than a
// double, elsewhere (armhf) as a double and each rounding's error, added up
// at the end. Inline, like the rest of the yardstick, so that it costs what
// a hand-written loop costs whatever the build's link-time optimisation.
inline double RealPartByHand(int x)
{
    if constexpr (std::numeric_limits<long double>::digits >= 64) {
        return static_cast<double>(static_cast<long double>(x - 320) * 4 / 640 -
                                   static_cast<long double>(0.7));
    } else {
        const double numerator = (x - 320) * 4.0;
        const double quotient = numerator / 640;
        // The division's remainder, exact through a fused multiply-add.
        const double quotientError = std::fma(-quotient, 640.0, numerator) / 640;
        const double sum = quotient - 0.7;
        const double shiftPart = sum - quotient;
        const double sumError = (quotient - (sum - shiftPart)) + (-0.7 - shiftPart);
        return sum + (sumError + quotientError);
    }
}

inline double ImaginaryPartByHand(int y)
{
    return static_cast<double>(static_cast<long double>(y - 240) * 4 / 640);
}

// The point's ARGB8888 word: the iteration and the colour ramp in one loop.
inline std::uint32_t PixelByHand(double cr, double ci)
{
    double zr = 0.0;
    double zi = 0.0;
    int n = 0;
    while (n < 256 && zr * zr + zi * zi <= 16.0) {
        const double nextRe = zr * zr - zi * zi + cr;
        zi = 2.0 * zr * zi + ci;
        zr = nextRe;
        ++n;
    }
    const auto level = static_cast<std::uint32_t>(n);
    return n == 256 ? 0xFF000000u : 0xFF000000u | level << 16 | level << 8 | (128 + level / 2);
}

// Fills 640 x 480 ARGB8888 words, row-major, with the finished picture.
void DrawPictureByHand(std::uint32_t *pixels);

#endif
