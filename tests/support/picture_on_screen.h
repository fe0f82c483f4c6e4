// SPDX-License-Identifier: MIT
// Finding the finished picture on a capture of a whole screen, as a
// compositor or weston put it together. No X server needed.
#ifndef CORVELLASYNE_TESTS_PICTURE_ON_SCREEN_H
#define CORVELLASYNE_TESTS_PICTURE_ON_SCREEN_H

#include "support/capture.h"

// The part of a capture `width` x `height` from (x, y); the caller keeps it inside.
Capture Crop(const Capture &capture, int x, int y, int width, int height);

// Where a capture of a whole screen shows the finished picture exactly:
// true with its top-left corner in (x, y), false if it shows it nowhere.
// At a whole `scale` (an output of scale 2), the picture drawn in the
// output's pixels: every pixel of it a block of scale x scale.
bool FindFinishedPicture(const Capture &screen, int &x, int &y, int scale = 1);

#endif
