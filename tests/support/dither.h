// SPDX-License-Identifier: MIT
// The 8 x 8 ordered-dither matrix, worked out from its definition so that
// the tests need not trust the program's own table.
#ifndef CORVELLASYNE_TESTS_DITHER_H
#define CORVELLASYNE_TESTS_DITHER_H

// The value of cell (x, y): its six bits, from the top, are bit 0 of x^y,
// bit 0 of y, bit 1 of x^y, bit 1 of y, bit 2 of x^y and bit 2 of y.
int DitherValue(int x, int y);

// The cell (x + 8 y) whose value is `pass`.
int CellOfDitherPass(int pass);

#endif
