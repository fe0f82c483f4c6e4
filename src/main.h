// SPDX-License-Identifier: MIT
// The renderer: the Mandelbrot pass and the table that orders the passes.
//
// The picture is computed in 64 interleaved sub-grids, one for each position
// inside an 8 x 8 block. `main` (main.cpp) runs them in the order of
// `PassOrder` and shows the picture after each.
#ifndef CORVELLASYNE_MAIN_H
#define CORVELLASYNE_MAIN_H

#include "complex.h"
#include "screen.h"

// The 8 x 8 ordered-dither matrix, row by row: the row is a sub-grid's
// y offset, the column its x offset, the value the pass that computes it.
extern const unsigned char PassOrder[64];

// The cell of PassOrder (row-major, 0..63) that holds `pass`.
int CellOfPass(int pass);

// Computes every eighth pixel of every eighth row, starting at
// (xOffset, yOffset), into the screen's pixel buffer.
void RenderPass(int xOffset, int yOffset);

// The point of the complex plane that pixel (x, y) shows, computed wider
// than a double and rounded to one once: with long double where it has a
// 64-bit significand, otherwise (or when built with
// CORVELLASYNE_PORTABLE_PRECISION) from doubles alone.
CComplex PixelToPoint(int x, int y);
// The two ways, each usable on any machine: the program calls PixelToPoint
// alone, and they are declared here so that the tests can hold one to the
// other wherever long double is wide enough for both.
CComplex PixelToPointExtended(int x, int y);
CComplex PixelToPointPortable(int x, int y);

// Iterations of z <- z^2 + c from 0 until |z|^2 exceeds the bound, at most 256.
int IterationCount(CComplex c);

// The colour for an iteration count: 256 (inside the set) is opaque black.
CColor ColorOfCount(int count);

#endif
