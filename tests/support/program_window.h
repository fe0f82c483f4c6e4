// SPDX-License-Identifier: MIT
// What the tests, the tools and the benchmark know of the program's window:
// its title and its size.
#ifndef CORVELLASYNE_TESTS_PROGRAM_WINDOW_H
#define CORVELLASYNE_TESTS_PROGRAM_WINDOW_H

constexpr char kWindowTitle[] = "Corvellasyne";
constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 480;
constexpr int kWindowPixels = kWindowWidth * kWindowHeight;

#endif
