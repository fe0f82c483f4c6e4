// SPDX-License-Identifier: MIT
#include "support/picture_on_screen.h"

#include "support/finished_picture.h"

#include <cstdint>
#include <vector>

// Searches a screen capture for the finished picture, row by row from the top left, and reports
// the first place that matches. Where a few probe pixels agree, Crop cuts out the window-sized
// part and FirstDifference compares it in full.
Capture Crop(const Capture &capture, int x, int y, int width, int height)
{
    Capture part;
    part.width = width;
    part.height = height;
    part.pixels.reserve(static_cast<std::size_t>(width * height));
    for (int row = y; row < y + height; ++row) {
        const auto start = capture.pixels.begin() + (x + row * capture.width);
        part.pixels.insert(part.pixels.end(), start, start + width);
    }
    return part;
}

bool FindFinishedPicture(const Capture &screen, int &x, int &y, int scale)
{
    // A few points of the picture rule out almost every place at once; the
    // whole picture is compared only where they all match.
    const std::vector<std::uint32_t> &finished = FinishedPicture();
    struct Point {
        int x, y;
    };
    // In the picture's own coordinates: at scale 2, (320, 240) is read 640 right of and 480 below
    // the corner tried.
    const Point probes[] = {{0, 0}, {639, 0}, {320, 240}, {432, 80}, {100, 100}, {0, 479}};
    const int width = kWindowWidth * scale;
    const int height = kWindowHeight * scale;
    // These bounds keep Crop inside the capture; one smaller than the picture runs no comparison
    // and gives false, with x and y untouched.
    for (int top = 0; top + height <= screen.height; ++top) {
        for (int left = 0; left + width <= screen.width; ++left) {
            bool matches = true;
            for (const Point &probe : probes) {
                matches = matches &&
                          screen.At(left + probe.x * scale, top + probe.y * scale) ==
                              finished[static_cast<std::size_t>(probe.x + probe.y * kWindowWidth)];
            }
            if (matches && FirstDifference(Crop(screen, left, top, width, height), scale).empty()) {
                x = left;
                y = top;
                return true;
            }
        }
    }
    return false;
}
