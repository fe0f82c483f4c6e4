// SPDX-License-Identifier: MIT
#include "support/frame_progress.h"

#include "support/dither.h"
#include "support/finished_picture.h"

#include <cstdint>
#include <vector>

namespace {

// Pixels are 0x00RRGGBB with the top byte clear, so black compares equal to plain 0.
constexpr std::uint32_t kBlack = 0;

enum class CellState { Drawn, Black, Mixed };

// Visits every kBlockSize-th pixel across and down from the cell's own place: cell 10 starts at
// (2, 1) and goes on to (10, 1), (18, 1). The frame must have the window's size, which PassesShown
// checks first.
CellState StateOfCell(const Capture &frame, int cell)
{
    const std::vector<std::uint32_t> &finished = FinishedPicture();
    bool allDrawn = true;
    bool allBlack = true;
    for (int y = cell / kBlockSize; y < kWindowHeight; y += kBlockSize) {
        for (int x = cell % kBlockSize; x < kWindowWidth; x += kBlockSize) {
            const std::uint32_t shown = frame.At(x, y);
            allDrawn =
                allDrawn && shown == finished[static_cast<std::size_t>(x + y * kWindowWidth)];
            allBlack = allBlack && shown == kBlack;
        }
    }
    if (allDrawn)
        return CellState::Drawn;  // every sub-grid has points outside the set, so never both
    return allBlack ? CellState::Black : CellState::Mixed;
}

}  // namespace

int PassesShown(const Capture &frame)
{
    if (frame.width != kWindowWidth || frame.height != kWindowHeight)
        return -1;
    // Passes 0 .. k-1 drawn, k .. 63 still black, and nothing else.
    int passes = 0;
    // Stops at the first pass that is not fully drawn; pass 1, for instance, is cell 36, whose
    // sub-grid starts at (4, 4).
    while (passes < kPassCount && StateOfCell(frame, CellOfDitherPass(passes)) == CellState::Drawn)
        ++passes;
    // Starts again at the pass that ended the loop above, so a half-drawn one, being Mixed, makes
    // the result -1. With all passes drawn there is nothing left to check.
    for (int pass = passes; pass < kPassCount; ++pass) {
        if (StateOfCell(frame, CellOfDitherPass(pass)) != CellState::Black)
            return -1;
    }
    return passes;
}

bool ShowsEverySubGrid(const Capture &frame)
{
    if (frame.width != kWindowWidth || frame.height != kWindowHeight)
        return false;
    for (int cell = 0; cell < kPassCount; ++cell) {
        bool drawn = false;
        // One pixel that is not black settles a sub-grid, and !drawn then ends both loops.
        for (int y = cell / kBlockSize; y < kWindowHeight && !drawn; y += kBlockSize) {
            for (int x = cell % kBlockSize; x < kWindowWidth && !drawn; x += kBlockSize)
                drawn = frame.At(x, y) != kBlack;
        }
        if (!drawn)
            return false;
    }
    return true;
}
