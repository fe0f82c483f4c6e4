// SPDX-License-Identifier: MIT
// How far a captured frame of the window has got in the refinement. No X
// server needed.
#ifndef CORVELLASYNE_TESTS_FRAME_PROGRESS_H
#define CORVELLASYNE_TESTS_FRAME_PROGRESS_H

#include "support/capture.h"

// How many passes a frame shows: k when exactly the sub-grids of the first k
// passes of the 8 x 8 ordered-dither order are drawn as in the finished picture and every other
// pixel is black; -1 when the frame is anything else.
int PassesShown(const Capture &frame);

// True when each of the 64 sub-grids has at least one pixel that is not
// black: all passes have been shown, whatever their colours.
bool ShowsEverySubGrid(const Capture &frame);

#endif
