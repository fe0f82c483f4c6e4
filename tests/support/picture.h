// What the program must show, computed by the program's own pass, and how
// far a captured frame has got.
#ifndef CORVELLASYNE_TESTS_PICTURE_H
#define CORVELLASYNE_TESTS_PICTURE_H

#include "screen.h"
#include "support/xsession.h"

#include <cstdint>
#include <vector>

constexpr char kWindowTitle[] = "Corvellasyne";
constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 480;

// A few pixels of the finished window worked out without the pass, 0x00RRGGBB:
// they pin the colour bytes and the column whose real part only extended
// precision keeps.
struct KnownWindowPixel {
    int x, y;
    std::uint32_t rgb;
};
constexpr KnownWindowPixel kKnownWindowPixels[] = {
    {0, 0, 0x020281},     {100, 100, 0x030381}, {639, 479, 0x020281},
    {320, 240, 0x000000}, {432, 80, 0x2f2f97},  {432, 400, 0x2f2f97},
};

// All 64 passes of the program's pass, run into a buffer of their own.
std::vector<CColor> RenderWholePicture();

// The finished picture as the window shows it, 0x00RRGGBB for each pixel:
// all 64 passes run into a buffer of the test's own.
const std::vector<std::uint32_t> &FinishedPicture();

// How many passes a frame shows: k when exactly the sub-grids of the first k
// passes of the 8 x 8 ordered-dither order are drawn as in the finished picture and every other
// pixel is black; -1 when the frame is anything else.
int PassesShown(const Capture &frame);

// True when each of the 64 sub-grids has at least one pixel that is not
// black: all passes have been shown, whatever their colours.
bool ShowsEverySubGrid(const Capture &frame);

// The first pixel where the frame differs from the finished picture, as
// text for a failure message; empty when they are the same.
std::string FirstDifference(const Capture &frame);

#endif
