// SPDX-License-Identifier: MIT
#include "support/dither.h"

#include "support/program_passes.h"

// Interleaves the low three bits of x ^ y and y into a value from 0 to 63, and inverts that by
// search.
int DitherValue(int x, int y)
{
    const int d = x ^ y;
    // Cell (1, 0) has d = 1 and gives 32; cell (1, 1) has d = 0 and gives 16.
    return ((d & 1) << 5) | ((y & 1) << 4) | ((d & 2) << 2) | ((y & 2) << 1) | ((d & 4) >> 1) |
           ((y & 4) >> 2);
}

int CellOfDitherPass(int pass)
{
    for (int cell = 0; cell < kPassCount; ++cell) {
        if (DitherValue(cell % kBlockSize, cell / kBlockSize) == pass)
            return cell;
    }
    // Reached only when pass is outside 0 to 63.
    return -1;
}
