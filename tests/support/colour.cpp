// SPDX-License-Identifier: MIT
#include "support/colour.h"

bool operator==(const CColor &left, const CColor &right)
{
    // Alpha counts too, so (1, 2, 3, 0) and (1, 2, 3, 255) differ.
    return left.r == right.r && left.g == right.g && left.b == right.b && left.a == right.a;
}

bool operator!=(const CColor &left, const CColor &right)
{
    return !(left == right);
}

std::ostream &operator<<(std::ostream &out, const CColor &colour)
{
    // Without int(), a byte-sized component would be streamed as a character, 65 as A.
    return out << "(" << int(colour.r) << ", " << int(colour.g) << ", " << int(colour.b) << ", "
               << int(colour.a) << ")";
}

void PrintTo(const CColor &colour, std::ostream *out)
{
    *out << colour;
}
