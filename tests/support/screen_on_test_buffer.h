// SPDX-License-Identifier: MIT
// A fixture that points the global screen at a pixel buffer of the test's
// own, so the pass can run without any window.
#ifndef CORVELLASYNE_TESTS_SCREEN_ON_TEST_BUFFER_H
#define CORVELLASYNE_TESTS_SCREEN_ON_TEST_BUFFER_H

#include "screen.h"
#include "support/screen_on_buffer.h"
#include "support/window.h"

#include <gtest/gtest.h>

#include <vector>

class ScreenOnTestBuffer : public ::testing::Test
{
protected:
    std::vector<CColor> buffer_ = std::vector<CColor>(kWindowPixels);

private:
    const ScreenOnBuffer onBuffer_{buffer_.data(), kWindowWidth, kWindowHeight};
};

#endif
