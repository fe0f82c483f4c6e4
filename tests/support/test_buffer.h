// A fixture that points the global screen at a pixel buffer of the test's
// own, so the pass can run without any window.
#ifndef CORVELLASYNE_TESTS_TEST_BUFFER_H
#define CORVELLASYNE_TESTS_TEST_BUFFER_H

#include "screen.h"

#include <gtest/gtest.h>

#include <vector>

class ScreenOnTestBuffer : public ::testing::Test
{
protected:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;

    void SetUp() override
    {
        screen.width = kWidth;
        screen.height = kHeight;
        screen.pixels = buffer_.data();
    }
    void TearDown() override { screen.pixels = nullptr; }

    std::vector<CColor> buffer_ = std::vector<CColor>(kWidth * kHeight);
};

#endif
