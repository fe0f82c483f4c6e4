// SPDX-License-Identifier: MIT
// The packaged icons and the browsers' screenshots read back as pixels, for
// the test that holds the window's icon to them and for the frame checker.
// Only what those PNGs are made of is read: 8 bits a sample, not
// interlaced, as truecolour (with or without alpha) or with a palette;
// anything else is a failure, said so. zlib inflates the data.
#ifndef CORVELLASYNE_TESTS_PNG_H
#define CORVELLASYNE_TESTS_PNG_H

#include <cstdint>
#include <string>
#include <vector>

struct PngImage {
    int width = 0;
    int height = 0;
    // Row by row, one 0xAARRGGBB value a pixel (alpha 0xFF where the file has none).
    std::vector<std::uint32_t> pixels;
    // Empty once read; otherwise why not.
    std::string failure;
};

PngImage ReadPng(const std::string &path);

#endif
