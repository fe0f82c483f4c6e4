// SPDX-License-Identifier: MIT
#include "support/finished_picture.h"

#include "support/screen_on_buffer.h"

#include "main.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>

namespace {

// Draws the program's whole picture in memory and compares a captured frame with it.
// RenderWholePicture runs the passes into a buffer, this function turns each colour into the pixel
// value shown, and FinishedPicture keeps the result. FirstDifference checks the frame's size, then
// each of its pixels against the picture's pixels that Covered gives for it.
std::vector<std::uint32_t> ComputeFinishedPicture()
{
    const std::vector<CColor> buffer = RenderWholePicture();
    std::vector<std::uint32_t> picture;
    picture.reserve(buffer.size());
    for (const CColor &c : buffer)
        picture.push_back(ShownPixel(c));
    return picture;
}

// The first and the last of the picture's pixels, along a side of `size`,
// that the frame's pixel `at` covers at `scale`: those from at / scale up
// to (at + 1) / scale.
std::pair<int, int> Covered(int at, double scale, int size)
{
    // At scale 1.5, frame pixel 1 spans 0.67 to 1.33 and so covers picture pixels 0 and 1; pixel 2
    // spans 1.33 to 2 and covers only 1. The cap at size - 1 also keeps the clamp's lower bound
    // below from passing its upper one.
    const int first = std::min(size - 1, static_cast<int>(at / scale));
    const int last = std::clamp(static_cast<int>(std::ceil((at + 1) / scale)) - 1, first, size - 1);
    return {first, last};
}

}  // namespace

std::vector<CColor> RenderWholePicture()
{
    std::vector<CColor> buffer(kWindowPixels);
    // RenderPass is given no buffer, so this object has to stay alive until the last pass is done.
    const ScreenOnBuffer onBuffer(buffer.data(), kWindowWidth, kWindowHeight);
    for (int cell = 0; cell < kPassCount; ++cell)
        RenderPass(cell % kBlockSize, cell / kBlockSize);
    return buffer;
}

const std::vector<std::uint32_t> &FinishedPicture()
{
    // Computed on the first call only; later calls return the same vector.
    static const std::vector<std::uint32_t> picture = ComputeFinishedPicture();
    return picture;
}

std::string FirstDifference(const Capture &frame, double scale)
{
    const int width = static_cast<int>(std::lround(kWindowWidth * scale));
    const int height = static_cast<int>(std::lround(kWindowHeight * scale));
    // Has to come before the loops, which read the frame at every x and y below these sizes.
    if (frame.width != width || frame.height != height)
        return "the frame is " + std::to_string(frame.width) + " x " +
               std::to_string(frame.height) + ", not " + std::to_string(width) + " x " +
               std::to_string(height);
    const std::vector<std::uint32_t> &finished = FinishedPicture();
    const auto colour = [&](int column, int row) {
        return finished[static_cast<std::size_t>(column + row * kWindowWidth)];
    };
    // The same for every row: worked out once.
    std::vector<std::pair<int, int>> coveredColumns(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x)
        coveredColumns[static_cast<std::size_t>(x)] = Covered(x, scale, kWindowWidth);
    std::ostringstream first;
    long differing = 0;
    for (int y = 0; y < height; ++y) {
        const std::pair<int, int> rows = Covered(y, scale, kWindowHeight);
        for (int x = 0; x < width; ++x) {
            const std::pair<int, int> &columns = coveredColumns[static_cast<std::size_t>(x)];
            bool found = false;
            for (int row = rows.first; row <= rows.second && !found; ++row)
                for (int column = columns.first; column <= columns.second && !found; ++column)
                    found = frame.At(x, y) == colour(column, row);
            // Counts every mismatch, but lets only the first one through to be described.
            if (found || differing++ > 0)
                continue;
            first << "pixel (" << x << ", " << y << ") shows 0x" << std::hex << frame.At(x, y);
            // std::hex stays in force on the stream, so both branches go back to std::dec before
            // the coordinates that follow.
            if (columns.first == columns.second && rows.first == rows.second)
                first << ", expected 0x" << colour(columns.first, rows.first) << std::dec;
            else
                first << std::dec << ", the colour of none of the picture's pixels it covers";
            if (scale != 1)
                first << " (the picture's (" << columns.first << ".." << columns.second << ", "
                      << rows.first << ".." << rows.second << ") at scale " << scale << ")";
        }
    }
    if (differing == 0)
        return {};
    return first.str() + "; " + std::to_string(differing) + " of " +
           std::to_string(width * height) + " pixels differ";
}
