// SPDX-License-Identifier: MIT
// What the tests, the tools and the benchmark know of the program's window
// and its passes, in one place.
#ifndef CORVELLASYNE_TESTS_WINDOW_H
#define CORVELLASYNE_TESTS_WINDOW_H

#include <chrono>

constexpr char kWindowTitle[] = "Corvellasyne";
constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 480;
constexpr int kWindowPixels = kWindowWidth * kWindowHeight;

// Each pass draws one pixel of every 8 x 8 block; 64 passes fill the window.
constexpr int kBlockSize = 8;
constexpr int kPassCount = kBlockSize * kBlockSize;

// The pause after each pass and each turn of the waiting loop.
constexpr std::chrono::milliseconds kTurn(50);

#endif
