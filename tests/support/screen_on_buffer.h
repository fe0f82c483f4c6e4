// SPDX-License-Identifier: MIT
// Points the global screen at a pixel buffer of the caller's own, so the
// pass can run without any window, for as long as this object lives; then
// the screen gets back the size and the buffer it had, which may be a real
// window's.
#ifndef CORVELLASYNE_TESTS_SCREEN_ON_BUFFER_H
#define CORVELLASYNE_TESTS_SCREEN_ON_BUFFER_H

#include "screen.h"

class ScreenOnBuffer
{
public:
    ScreenOnBuffer(CColor *pixels, int width, int height);
    ~ScreenOnBuffer();
    ScreenOnBuffer(const ScreenOnBuffer &) = delete;
    ScreenOnBuffer &operator=(const ScreenOnBuffer &) = delete;
    ScreenOnBuffer(ScreenOnBuffer &&) = delete;
    ScreenOnBuffer &operator=(ScreenOnBuffer &&) = delete;

private:
    CColor *savedPixels_;
    int savedWidth_;
    int savedHeight_;
};

#endif
