// SPDX-License-Identifier: MIT
// The finished picture as the program's own pass draws it, computed without
// any window or X server.
#ifndef CORVELLASYNE_TESTS_WHOLE_PICTURE_H
#define CORVELLASYNE_TESTS_WHOLE_PICTURE_H

#include "screen.h"
#include "support/window.h"

#include <vector>

// All 64 passes of the program's pass, run into a buffer of their own.
std::vector<CColor> RenderWholePicture();

#endif
