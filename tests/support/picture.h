// SPDX-License-Identifier: MIT
// What the program must show, computed by the program's own pass, and how
// far a captured frame has got. No X server needed.
#ifndef CORVELLASYNE_TESTS_PICTURE_H
#define CORVELLASYNE_TESTS_PICTURE_H

#include "screen.h"
#include "support/capture.h"
#include "support/window.h"

#include <cstdint>
#include <string>
#include <vector>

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

// The part of a capture `width` x `height` from (x, y); the caller keeps it inside.
Capture Crop(const Capture &capture, int x, int y, int width, int height);

// Where a capture of a whole screen shows the finished picture exactly:
// true with its top-left corner in (x, y), false if it shows it nowhere.
bool FindFinishedPicture(const Capture &screen, int &x, int &y);

#endif
