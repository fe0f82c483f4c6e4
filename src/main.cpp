// SPDX-License-Identifier: MIT
// Corvellasyne: the Mandelbrot set, refined in 64 passes until the window
// is full, then shown until the window is closed.
//
// The tests and the benchmarks compile this file a second time, with `main`
// renamed (CMakeLists.txt's corvellasyne_renderer), to call the pass and
// its helpers under their own main().
#include "main.h"

#include "events.h"
#include "streams.h"

#include <cmath>
#include <cstdlib>
#include <limits>

// The window, and the passes that fill it, each one point of every 8 x 8
// block.
constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 480;
constexpr int kBlockSize = 8;
constexpr int kPassCount = kBlockSize * kBlockSize;
// The pause after each pass and each turn of the waiting loop: the pacing
// of the refinement and the only sleep of the program.
constexpr unsigned kPauseMs = 50;

// Built by doubling from [0]: each quadrant is the half-size matrix times 4
// plus 0 (top left), 2 (top right), 3 (bottom left) or 1 (bottom right), so
// every prefix of passes is spread as evenly over the block as it can be.
// The table keeps the matrix's eight rows.
// clang-format off
const unsigned char PassOrder[kPassCount] = {
    0,  32, 8,  40, 2,  34, 10, 42,
    48, 16, 56, 24, 50, 18, 58, 26,
    12, 44, 4,  36, 14, 46, 6,  38,
    60, 28, 52, 20, 62, 30, 54, 22,
    3,  35, 11, 43, 1,  33, 9,  41,
    51, 19, 59, 27, 49, 17, 57, 25,
    15, 47, 7,  39, 13, 45, 5,  37,
    63, 31, 55, 23, 61, 29, 53, 21,
};
// clang-format on

int CellOfPass(int pass)
{
    for (int cell = 0; cell < kPassCount; ++cell) {
        if (PassOrder[cell] == pass)
            return cell;
    }
    return 0;  // unreachable: every pass number stands in the table
}

// The view: the window's centre shows -0.7, and a pixel is 4 / 640 = 1/160
// wide on both axes.
constexpr int kCentreColumn = kWindowWidth / 2;
constexpr int kCentreRow = kWindowHeight / 2;
constexpr int kSpan = 4;
constexpr int kWidthDivisor = kWindowWidth;
constexpr double kRealShift = 0.7;  // the double nearest 0.7, a little below it

// In column 432 the quotient (x - 320) * 4 / 640 is exactly 0.7. In doubles
// it would round to kRealShift and c.re would be 0; carried wider, the
// difference survives as c.re = 4.4e-17, which keeps pixels such as
// (432, 80) outside the set. Both ways below compute c with more than a
// double's 53 bits and round it to a double once.

CComplex PixelToPointExtended(int x, int y)
{
    using Wide = long double;
    CComplex c(0.0, 0.0);
    c.re = static_cast<double>(Wide(x - kCentreColumn) * kSpan / kWidthDivisor - Wide(kRealShift));
    c.im = static_cast<double>(Wide(y - kCentreRow) * kSpan / kWidthDivisor);
    return c;
}

// a + b as an unevaluated sum + error: together exactly a + b.
struct SumWithError {
    double sum;
    double error;
};

// Knuth's two-sum.
static SumWithError TwoSum(double a, double b)
{
    const double sum = a + b;
    const double bPart = sum - a;
    return {sum, (a - (sum - bPart)) + (b - bPart)};
}

CComplex PixelToPointPortable(int x, int y)
{
    // (x - 320) * 4 is a small integer, exact in a double; so is the
    // remainder of its division, which a fused multiply-add gives exactly.
    const double numerator = (x - kCentreColumn) * kSpan;
    const double quotient = numerator / kWidthDivisor;
    const double quotientError = std::fma(-quotient, kWidthDivisor, numerator) / kWidthDivisor;
    const SumWithError difference = TwoSum(quotient, -kRealShift);

    CComplex c(0.0, 0.0);
    c.re = difference.sum + (difference.error + quotientError);
    // One division of an exact integer: already rounded once, and correctly.
    c.im = static_cast<double>((y - kCentreRow) * kSpan) / kWidthDivisor;
    return c;
}

#if defined(CORVELLASYNE_PORTABLE_PRECISION)
constexpr bool kPortablePrecision = true;
#else
// Where long double has the x87's 64-bit significand the compiler carries
// the extra bits; elsewhere (MSVC, Apple's arm64) it is only a double.
constexpr bool kPortablePrecision = std::numeric_limits<long double>::digits < 64;
#endif

CComplex PixelToPoint(int x, int y)
{
    return kPortablePrecision ? PixelToPointPortable(x, y) : PixelToPointExtended(x, y);
}

// A point that has not escaped after this many iterations counts as inside the set.
constexpr int kIterationLimit = 256;

int IterationCount(CComplex c)
{
    constexpr double kEscapeBound = 16;

    CComplex z(0.0, 0.0);
    int count = 0;
    // Written as "go on while at most the bound", so a NaN stops it too.
    while (count < kIterationLimit && z.Norm() <= kEscapeBound) {
        z = z * z + c;
        ++count;
    }
    return count;
}

CColor ColorOfCount(int count)
{
    constexpr int kOpaque = 255;
    constexpr int kBlueBase = 128;

    if (count == kIterationLimit)
        return CColor(0, 0, 0, kOpaque);
    const auto level = static_cast<std::uint8_t>(count);
    return CColor(level, level, static_cast<std::uint8_t>(kBlueBase + count / 2), kOpaque);
}

void RenderPass(int xOffset, int yOffset)
{
    constexpr int kPointsPerRow = kWindowWidth / kBlockSize;

    // A point's real part depends on its column alone and costs a long
    // double division, which would otherwise stand between every two
    // points: work out the pass's 80 columns once, not once per row.
    double columnRe[kPointsPerRow];
    for (int column = 0; column < kPointsPerRow; ++column)
        columnRe[column] = PixelToPoint(xOffset + column * kBlockSize, yOffset).re;

    for (int y = yOffset; y < yOffset + kWindowHeight; y += kBlockSize) {
        CComplex c = PixelToPoint(xOffset, y);  // the row's imaginary part
        for (int column = 0; column < kPointsPerRow; ++column) {
            c.re = columnRe[column];
            screen.SetPixel(xOffset + column * kBlockSize, y, ColorOfCount(IterationCount(c)));
        }
    }
}

// After the last pass there is nothing left to compute: look at one event
// every pause until the window is closed. The window system may drop the
// picture meanwhile (another window covered ours, the user switched
// workspaces) or give the window another size; then it is shown again from
// the buffer, which still holds it.
static void WaitForClose()
{
    while (!events.QuitRequested()) {
        events.Poll();
        if (events.WindowExposed()) {
            events.ClearWindowExposed();
            screen.Update();
        }
        events.Delay(kPauseMs);
    }
}

int main(int /*argc*/, char ** /*argv*/)
{
    OpenMissingStandardStreams();
    events.EndAtOnceOnSignals();
    screen.Init("Corvellasyne", kWindowWidth, kWindowHeight);
    screen.CreateBuffer();
    screen.Clear(CColor(0, 0, 0, 255));
    events.WatchCloseRequests();

    for (int pass = 0; pass < kPassCount; ++pass) {
        const int cell = CellOfPass(pass);
        RenderPass(cell % kBlockSize, cell / kBlockSize);
        screen.Update();
        events.Delay(kPauseMs);
        events.Poll();
        // Closing during the refinement ends the run at once; the operating
        // system takes back what the screen holds.
        if (events.QuitRequested())
            std::exit(0);
    }

    WaitForClose();
    screen.Close();
    return 0;
}
