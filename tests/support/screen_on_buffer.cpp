// SPDX-License-Identifier: MIT
#include "support/screen_on_buffer.h"

// The initializers save the old screen before the body overwrites it, so nested objects must go in
// reverse order of their making.
ScreenOnBuffer::ScreenOnBuffer(CColor *pixels, int width, int height)
    : savedPixels_(screen.pixels), savedWidth_(screen.width), savedHeight_(screen.height)
{
    screen.pixels = pixels;
    screen.width = width;
    screen.height = height;
}

ScreenOnBuffer::~ScreenOnBuffer()
{
    screen.pixels = savedPixels_;
    screen.width = savedWidth_;
    screen.height = savedHeight_;
}
