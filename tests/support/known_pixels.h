// SPDX-License-Identifier: MIT
// Pixels whose colours are known without running the pass: they pin the
// colour ramp, the corners, the inside of the set and column 432, whose
// real part only a point computed wider than a double keeps.
#ifndef CORVELLASYNE_TESTS_KNOWN_PIXELS_H
#define CORVELLASYNE_TESTS_KNOWN_PIXELS_H

#include "screen.h"

#include <vector>

struct KnownPixel {
    int x = 0, y = 0;
    CColor colour;
    const char *why = "";
};

const std::vector<KnownPixel> &KnownPixels();

#endif
