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
#include <ios>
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
        EXPECT_EQ(point.re, c.re) << "pixel (" << c.x << ", " << c.y << ")";
        EXPECT_EQ(point.im, c.im) << "pixel (" << c.x << ", " << c.y << ")";
    }
}

// What each way of mapping promises. The portable way: every pixel's point
// rounded once, correctly, from the exact (x - 320) * 4 / 640 - 0.7 and
// (y - 240) * 4 / 640. The extended way: the same computed in long double
// and rounded to a double once; where long double has 106 bits or more
// (113 on arm64, s390x, mips64el and riscv64, IBM's double-double on
// ppc64el) that is the same correctly rounded point, and where it has the
// x87's 64 bits it is that point everywhere but in column 432, where the
// quotient 0.7 is rounded to 64 bits before the subtraction and the
// difference keeps only the bits left over. Both draw the same picture.
constexpr double kColumn432 = 0x1.999999999999ap-55;  // 0.7 - kRealShift, rounded once
constexpr double kColumn432With64Bits = 0x1.998p-55;  // round64(0.7) - kRealShift

// Columns whose real part doubles alone, computed as written, get a step
// wrong (1, 6, 161, 431, 433) or lose (432), and a few that are exact.
struct ExactColumn {
    int x;
    double re;
};
const std::vector<ExactColumn> &ExactColumns()
{
    static const std::vector<ExactColumn> columns = {
        {0, -0x1.599999999999ap+1},   {1, -0x1.58ccccccccccdp+1},
        {6, -0x1.54ccccccccccdp+1},   {100, -0x1.099999999999ap+1},
        {161, -0x1.b199999999999p+0}, {320, -0x1.6666666666666p-1},
        {431, -0x1.9999999999966p-8}, {432, kColumn432},
        {433, 0x1.99999999999cdp-8},  {639, 0x1.4b33333333333p+0},
    };
    return columns;
}

struct ExactRow {
    int y;
    double im;
};
const std::vector<ExactRow> &ExactRows()
{
    static const std::vector<ExactRow> rows = {
        {0, -0x1.8p+0},   {1, -0x1.7e66666666666p+0},   {80, -0x1p+0},
        {100, -0x1.cp-1}, {239, -0x1.999999999999ap-8}, {240, 0.0},
        {400, 0x1p+0},    {479, 0x1.7e66666666666p+0},
    };
    return rows;
}

bool LongDoubleIsX87Extended()
{
    return std::numeric_limits<long double>::digits == 64;
}

// 112 * 4 / 640 is exactly 0.7, and the double nearest 0.7 lies below it:
// the difference, about 4.44e-17, must survive, and nothing else may: the
// program's way of mapping gives the correctly rounded difference, or the
// x87's, no other value.
TEST(PixelToPoint, Column432IsJustRightOfTheImaginaryAxis)
{
    for (int y : {0, 80, 240, 400, 479}) {
        const double re = PixelToPoint(432, y).re;
        if (LongDoubleIsX87Extended() && re == kColumn432With64Bits)
            continue;
        EXPECT_EQ(re, kColumn432) << "row " << y << ": " << std::hexfloat << re;
    }
}

// The portable way leans on std::fma being exact: (x - 320) * 4 less 640
// times the rounded quotient is a double, and fma must give it whole. In
// column 432 it is 448 - 640 * kRealShift, exactly 2^-45.
TEST(PixelToPoint, FusedMultiplyAddIsExact)
{
    volatile double quotient = 0.7, divisor = 640, numerator = 448;
    const double remainder = std::fma(-quotient, divisor, numerator);
    EXPECT_EQ(remainder, 0x1p-45)
        << "std::fma(-0.7, 640, 448) gives " << std::hexfloat << remainder
        << ", not 0x1p-45: this machine's fma is wrong, and the portable way of mapping"
           " pixels with it. Under qemu-mips64el's default processor model (5KEf) that is"
           " qemu's: the model keeps the floating-point control register's rounding mode"
           " and flags whatever is written to them, and glibc's fma, which clears the"
           " flags, adds its last terms toward zero and sets the result's last bit if the"
           " inexact flag is then up, finds the flag an earlier operation raised and makes"
           " the exact 0x1p-45 a step too high. Run it with -cpu MIPS64R2-generic (Debian's"
           " mips64el baseline), as the cross build does";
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

// And the same points, over the whole view, but in column 432 of the x87.
TEST(PixelToPoint, PortableAndExtendedPathsGiveTheSamePoints)
{
    if (std::numeric_limits<long double>::digits < 64)
        GTEST_SKIP() << "long double is no wider than a double here";
    for (int y = 0; y < kWindowHeight; ++y) {
        for (int x = 0; x < kWindowWidth; ++x) {
            const CComplex extended = PixelToPointExtended(x, y);
            const CComplex portable = PixelToPointPortable(x, y);
            const bool x87Column432 = LongDoubleIsX87Extended() && x == 432;
            ASSERT_EQ(extended.re, x87Column432 ? kColumn432With64Bits : portable.re)
                << "pixel (" << x << ", " << y << "): " << std::hexfloat << extended.re
                << " extended, " << portable.re << " portable";
            ASSERT_EQ(extended.im, portable.im)
                << "pixel (" << x << ", " << y << "): " << std::hexfloat << extended.im
                << " extended, " << portable.im << " portable";
        }
    }
}

// The listed pixels' colours, by either way of mapping pixels to points.
struct MappingPath : NamedCase {
    // Called through GetParam(), which cppcheck does not follow.
    // cppcheck-suppress unusedStructMember
    CComplex (*map)(int x, int y);
};

class BothMappings : public ::testing::TestWithParam<MappingPath>
{
protected:
    void SetUp() override
    {
        if (GetParam().map == PixelToPointExtended && std::numeric_limits<long double>::digits < 64)
            GTEST_SKIP() << "long double is no wider than a double here";
    }
};

TEST_P(BothMappings, KnownPixelsGetTheirColours)
{
    for (const KnownPixel &known : KnownPixels())
        EXPECT_EQ(ColorOfCount(IterationCount(GetParam().map(known.x, known.y))), known.colour)
            << "pixel (" << known.x << ", " << known.y << "): " << known.why;
}

TEST_P(BothMappings, GiveThePointsTheyPromise)
{
    const bool x87 = GetParam().map == PixelToPointExtended && LongDoubleIsX87Extended();
    for (const ExactColumn &column : ExactColumns()) {
        for (const ExactRow &row : ExactRows()) {
            const CComplex point = GetParam().map(column.x, row.y);
            const double re = x87 && column.x == 432 ? kColumn432With64Bits : column.re;
            EXPECT_EQ(point.re, re) << "pixel (" << column.x << ", " << row.y
                                    << "): " << std::hexfloat << point.re << ", not " << re;
            EXPECT_EQ(point.im, row.im) << "pixel (" << column.x << ", " << row.y
                                        << "): " << std::hexfloat << point.im << ", not " << row.im;
        }
    }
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
        // re * re + im * im is 16 with each product rounded, as written, and
        // a step above with either one fused into the sum: the iteration's
        // operations round as written on every target.
        {"|z1|^2 16 only unfused goes on", CComplex(0x1.4c039747ce42cp+1, 0x1.85c1d8c5866e8p+1), 2},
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
