// SPDX-License-Identifier: MIT
#include "support/dither.h"

int DitherValue(int x, int y)
{
    const int d = x ^ y;
    return ((d & 1) << 5) | ((y & 1) << 4) | ((d & 2) << 2) | ((y & 2) << 1) | ((d & 4) >> 1) |
           ((y & 4) >> 2);
}

int CellOfDitherPass(int pass)
{
    constexpr int kBlock = 8;
    for (int cell = 0; cell < kBlock * kBlock; ++cell) {
        if (DitherValue(cell % kBlock, cell / kBlock) == pass)
            return cell;
    }
    return -1;
}
