// SPDX-License-Identifier: MIT
// The GoogleTest fixture of the unit tests that run the pass: for each test
// the global screen points at a window-sized buffer of the test's own
// (ScreenOnBuffer), so the pass runs without any window.
#ifndef CORVELLASYNE_TESTS_SCREEN_BUFFER_FIXTURE_H
#define CORVELLASYNE_TESTS_SCREEN_BUFFER_FIXTURE_H

#include "screen.h"
#include "support/program_window.h"
#include "support/screen_on_buffer.h"

#include <gtest/gtest.h>

#include <vector>

class ScreenBufferFixture : public ::testing::Test
{
protected:
    std::vector<CColor> buffer_ = std::vector<CColor>(kWindowPixels);

private:
    const ScreenOnBuffer onBuffer_{buffer_.data(), kWindowWidth, kWindowHeight};
};

#endif
