// SPDX-License-Identifier: MIT
// The yardstick for the program's own pass: the same picture, written by
// hand in one function with plain doubles and no classes.
#ifndef CORVELLASYNE_BENCH_BASELINE_H
#define CORVELLASYNE_BENCH_BASELINE_H

#include <cstdint>

constexpr int kBaselineWidth = 640;
constexpr int kBaselineHeight = 480;

// Fills 640 x 480 ARGB8888 words, row-major, with the finished picture.
void DrawPictureByHand(std::uint32_t *pixels);

#endif
