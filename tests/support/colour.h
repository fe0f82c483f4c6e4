// SPDX-License-Identifier: MIT
// Comparing colours in the tests: component by component, whatever the
// machine's byte order, and printed as (r, g, b, a) when a check fails.
#ifndef CORVELLASYNE_TESTS_COLOUR_H
#define CORVELLASYNE_TESTS_COLOUR_H

#include "screen.h"

#include <ostream>

// In CColor's own (global) namespace, so that GoogleTest finds them.
bool operator==(const CColor &left, const CColor &right);
bool operator!=(const CColor &left, const CColor &right);
void PrintTo(const CColor &colour, std::ostream *out);
std::ostream &operator<<(std::ostream &out, const CColor &colour);

#endif
