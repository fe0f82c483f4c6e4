// SPDX-License-Identifier: MIT
// From a pixel to its point, its iteration count and its colour.
#include "main.h"
#include "support/case_name.h"
#include "support/colour.h"
#include "support/known_pixels.h"
#include "support/program_passes.h"
#include "support/screen_buffer_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Runs the real pass into a buffer of the test's own and reads one pixel back.
class PassPixels : public ScreenBufferFixture
{
protected:
    static CColor Rendered(int x, int y)
    {
        RenderPass(x % kBlockSize, y % kBlockSize);
        return screen.GetPixel(x, y);
    }
};

TEST_F(PassPixels, KnownPixelsGetTheirColours)
{
    for (const KnownPixel &known : KnownPixels())
        EXPECT_EQ(Rendered(known.x, known.y), known.colour)
            << "pixel (" << known.x << ", " << known.y << "): " << known.why;
}

TEST(PixelToPoint, MapsTheViewWithSquarePixels)
{
    struct Case {
        int x, y;
        double re, im;
    };
    const std::vector<Case> cases = {
        {320, 240, -0.7, 0.0},
        {100, 100, -2.075, -0.875},
        {639, 479, 1.29375, 1.49375},
        {0, 0, -2.7, -1.5},
    };
    for (const Case &c : cases) {
        const CComplex point = PixelToPoint(c.x, c.y);
        EXPECT_DOUBLE_EQ(point.re, c.re) << "pixel (" << c.x << ", " << c.y << ")";
        EXPECT_DOUBLE_EQ(point.im, c.im) << "pixel (" << c.x << ", " << c.y << ")";
    }
}

// 112 * 4 / 640 is exactly 0.7, and the double nearest 0.7 lies below it:
// the difference, about 4.44e-17, must survive.
TEST(PixelToPoint, Column432IsJustRightOfTheImaginaryAxis)
{
    for (int y : {0, 80, 240, 400, 479}) {
        const double re = PixelToPoint(432, y).re;
        EXPECT_GT(re, 4.43e-17) << "row " << y;
        EXPECT_LT(re, 4.45e-17) << "row " << y;
    }
}

// The two ways of mapping pixels, extended and portable, must draw the same
// picture: the same count for every pixel of the view.
TEST(PixelToPoint, PortableAndExtendedPathsGiveTheSameCounts)
{
    if (std::numeric_limits<long double>::digits < 64)
        GTEST_SKIP() << "long double is no wider than a double here";
    int differentPoints = 0;
    for (int y = 0; y < kWindowHeight; ++y) {
        for (int x = 0; x < kWindowWidth; ++x) {
            const CComplex extended = PixelToPointExtended(x, y);
            const CComplex portable = PixelToPointPortable(x, y);
            if (extended.re != portable.re || extended.im != portable.im)
                ++differentPoints;
            ASSERT_EQ(IterationCount(extended), IterationCount(portable))
                << "pixel (" << x << ", " << y << ")";
        }
    }
    RecordProperty("points_that_differ_in_the_last_bit", differentPoints);
}

// The listed pixels' colours, by either way of mapping pixels to points.
struct MappingPath : NamedCase {
    // Called through GetParam(), which cppcheck does not follow.
    // cppcheck-suppress unusedStructMember
    CComplex (*map)(int x, int y);
};

class BothMappings : public ::testing::TestWithParam<MappingPath>
{
};

TEST_P(BothMappings, KnownPixelsGetTheirColours)
{
    if (GetParam().map == PixelToPointExtended && std::numeric_limits<long double>::digits < 64)
        GTEST_SKIP() << "long double is no wider than a double here";
    for (const KnownPixel &known : KnownPixels())
        EXPECT_EQ(ColorOfCount(IterationCount(GetParam().map(known.x, known.y))), known.colour)
            << "pixel (" << known.x << ", " << known.y << "): " << known.why;
}

INSTANTIATE_TEST_SUITE_P(PixelToPoint, BothMappings,
                         ::testing::Values(MappingPath{"Extended", PixelToPointExtended},
                                           MappingPath{"Portable", PixelToPointPortable}),
                         CaseName());

TEST(IterationCount, StopsOnlyBeyondTheBound)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char *what;
        CComplex c;
        int count;
    };
    const std::vector<Case> cases = {
        {"|z1|^2 exactly 16 goes on", CComplex(4.0, 0.0), 2},
        {"|z1|^2 exactly 16 goes on, imaginary", CComplex(0.0, -4.0), 2},
        {"|z1|^2 just over 16 stops", CComplex(std::nextafter(4.0, 5.0), 0.0), 1},
        {"a NaN stops like an escape", CComplex(nan, 0.0), 1},
        {"a NaN imaginary part stops too", CComplex(0.0, nan), 1},
        {"the origin never escapes", CComplex(0.0, 0.0), 256},
        {"-2 stays at the bound's edge", CComplex(-2.0, 0.0), 256},
        {"pixel (0, 0)", CComplex(-2.7, -1.5), 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IterationCount(c.c), c.count) << c.what;
}

TEST(ColorOfCount, RampsFromBlueToWhiteAndBlackInside)
{
    struct Case {
        int count;
        CColor colour;
    };
    const std::vector<Case> cases = {
        {0, CColor(0, 0, 128, 255)},       {2, CColor(2, 2, 129, 255)},
        {3, CColor(3, 3, 129, 255)},       {47, CColor(47, 47, 151, 255)},
        {254, CColor(254, 254, 255, 255)}, {255, CColor(255, 255, 255, 255)},
        {256, CColor(0, 0, 0, 255)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ColorOfCount(c.count), c.colour) << "count " << c.count;
}

// Over the whole view: no point escapes at once (|c|^2 never exceeds 16) and
// none escapes as late as 255.
TEST(IterationCount, CountsOfTheWholeViewStayInRange)
{
    int lowest = 256;
    int highestEscaping = 0;
    for (int y = 0; y < kWindowHeight; ++y) {
        for (int x = 0; x < kWindowWidth; ++x) {
            const int count = IterationCount(PixelToPoint(x, y));
            lowest = std::min(lowest, count);
            if (count < 256)
                highestEscaping = std::max(highestEscaping, count);
        }
    }
    EXPECT_EQ(lowest, 2);
    EXPECT_EQ(highestEscaping, 254);
}

}  // namespace
