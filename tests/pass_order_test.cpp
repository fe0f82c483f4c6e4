// SPDX-License-Identifier: MIT
// The order of the passes and the sub-grids they cover.
#include "main.h"
#include "support/colour.h"
#include "support/dither.h"
#include "support/program_passes.h"
#include "support/screen_buffer_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Checks the table that gives each cell of a block its pass number, then the drawing that follows
// from it. The table is compared with a computed matrix, with literal rows and, read backwards
// from pass to cell, with literal offsets. The last test draws all the passes into a buffer and
// looks at every pixel. Cells are numbered row by row throughout, so column 4 of row 4 is cell 4 +
// 4 * 8 = 36.
int Cell(int x, int y)
{
    return x + y * kBlockSize;
}

TEST(PassOrder, HoldsEveryPassExactlyOnce)
{
    std::array<int, kPassCount> seen{};
    for (unsigned char pass : PassOrder) {
        // Must stop the test before the next line, which uses the pass as an index into seen.
        ASSERT_LT(pass, kPassCount);
        ++seen[pass];
    }
    // A count of 0 is a pass left out, 2 or more a pass repeated.
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; }));
}

TEST(PassOrder, IsTheOrderedDitherMatrix)
{
    for (int y = 0; y < kBlockSize; ++y) {
        for (int x = 0; x < kBlockSize; ++x) {
            EXPECT_EQ(PassOrder[Cell(x, y)], DitherValue(x, y))
                << "at column " << x << ", row " << y;
        }
    }
}

TEST(PassOrder, RowsAsPublished)
{
    // Written out as numbers, these rows do not depend on DitherValue, so a mistake in that helper
    // cannot hide one in the table.
    const std::vector<std::pair<int, std::array<int, 8>>> rows = {
        {0, {0, 32, 8, 40, 2, 34, 10, 42}},
        {1, {48, 16, 56, 24, 50, 18, 58, 26}},
        {7, {63, 31, 55, 23, 61, 29, 53, 21}},
    };
    for (const auto &[row, values] : rows) {
        for (int x = 0; x < kBlockSize; ++x)
            EXPECT_EQ(PassOrder[Cell(x, row)], values[static_cast<std::size_t>(x)])
                << "row " << row << ", column " << x;
    }
}

TEST(PassOrder, PassesVisitOffsetsInDitherOrder)
{
    struct Step {
        int pass, x, y;
    };
    const std::vector<Step> steps = {
        {0, 0, 0},  {1, 4, 4},  {2, 4, 0},  {3, 0, 4},  {4, 2, 2},  {5, 6, 6},  {6, 6, 2},
        {7, 2, 6},  {8, 2, 0},  {9, 6, 4},  {10, 6, 0}, {11, 2, 4}, {12, 0, 2}, {13, 4, 6},
        {14, 4, 2}, {15, 0, 6}, {16, 1, 1}, {32, 1, 0}, {48, 0, 1}, {63, 0, 7},
    };
    for (const Step &step : steps) {
        // The way back from pass to cell: pass 1 lies in cell 36, and 36 % 8 and 36 / 8 give
        // column 4, row 4.
        const int cell = CellOfPass(step.pass);
        EXPECT_EQ(cell % kBlockSize, step.x) << "pass " << step.pass;
        EXPECT_EQ(cell / kBlockSize, step.y) << "pass " << step.pass;
    }
}

// A buffer of its own for the pass to draw into, filled with a colour no
// pass ever draws, so every pixel a pass stores can be told apart.
class PassCoverage : public ScreenBufferFixture
{
protected:
    const CColor kMarker = CColor(1, 2, 3, 4);

    void FillWithMarker() { std::fill(buffer_.begin(), buffer_.end(), kMarker); }
    bool Written(int x, int y) const
    {
        return buffer_[static_cast<std::size_t>(x + y * kWindowWidth)] != kMarker;
    }
};

TEST_F(PassCoverage, SixtyFourPassesStoreEveryPixelExactlyOnce)
{
    std::vector<int> writes(kWindowPixels, 0);
    for (int pass = 0; pass < kPassCount; ++pass) {
        const int cell = CellOfPass(pass);
        const int xOffset = cell % kBlockSize;
        const int yOffset = cell / kBlockSize;
        // Filled afresh for each pass, so that Written tells of this pass alone; writes carries
        // the sum over all of them.
        FillWithMarker();
        RenderPass(xOffset, yOffset);
        for (int y = 0; y < kWindowHeight; ++y) {
            for (int x = 0; x < kWindowWidth; ++x) {
                const bool inSubGrid = x % kBlockSize == xOffset && y % kBlockSize == yOffset;
                // Compared both ways: a pixel missed inside the sub-grid fails, and so does one
                // stored outside it.
                ASSERT_EQ(Written(x, y), inSubGrid)
                    << "pass (" << xOffset << ", " << yOffset << ") at (" << x << ", " << y << ")";
                writes[static_cast<std::size_t>(x + y * kWindowWidth)] += Written(x, y) ? 1 : 0;
            }
        }
    }
    EXPECT_TRUE(std::all_of(writes.begin(), writes.end(), [](int n) { return n == 1; }));
}

}  // namespace
