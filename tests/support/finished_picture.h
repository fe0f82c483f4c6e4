// SPDX-License-Identifier: MIT
// What the program must show when it has drawn every pass, computed by the
// program's own pass into a buffer of the tests' own, and how a frame
// differs from it. No X server needed.
#ifndef CORVELLASYNE_TESTS_FINISHED_PICTURE_H
#define CORVELLASYNE_TESTS_FINISHED_PICTURE_H

#include "screen.h"
#include "support/capture.h"
#include "support/program_passes.h"
#include "support/program_window.h"

#include <cstdint>
#include <string>
#include <vector>

// All 64 passes of the program's pass, run into a buffer of their own.
std::vector<CColor> RenderWholePicture();

// The finished picture as the window shows it, 0x00RRGGBB for each pixel:
// all 64 passes run into a buffer of the test's own.
const std::vector<std::uint32_t> &FinishedPicture();

// The first pixel where the frame differs from the finished picture, and
// how many do, as text for a failure message; empty when they are the
// same. At a `scale` the frame is the picture as drawn on an output of that
// scale, scale times its size. A frame's pixel matches where it has the
// colour of one of the picture's pixels it covers: at a whole scale the
// one whose block of scale x scale it lies in, exactly; at one that is not
// (960 x 720 at 1.5), one of the two or four it overlaps, which
// nearest-neighbour scaling gives it however it rounds, where a filter's
// mixed colours differ.
std::string FirstDifference(const Capture &frame, double scale = 1);

#endif
