// SPDX-License-Identifier: MIT
// What the tests, the tools and the benchmark know of the program's passes:
// how they split the window and how far apart they come.
#ifndef CORVELLASYNE_TESTS_PROGRAM_PASSES_H
#define CORVELLASYNE_TESTS_PROGRAM_PASSES_H

#include <chrono>

// Each pass draws one pixel of every 8 x 8 block; 64 passes fill the window.
constexpr int kBlockSize = 8;
constexpr int kPassCount = kBlockSize * kBlockSize;

// The pause after each pass and each turn of the waiting loop.
constexpr std::chrono::milliseconds kTurn(50);

#endif
