// SPDX-License-Identifier: MIT
// The hand-written yardstick must draw exactly the program's picture, or
// comparing their speed means nothing.
#include <gtest/gtest.h>

#include "support/baseline.h"
#include "support/colour.h"
#include "support/finished_picture.h"

#include <vector>

namespace {

TEST(Baseline, DrawsTheSamePictureAsTheProgramsPass)
{
    const std::vector<CColor> buffer = RenderWholePicture();
    std::vector<std::uint32_t> byHand(buffer.size());
    DrawPictureByHand(byHand.data());
    for (int y = 0; y < kWindowHeight; ++y) {
        for (int x = 0; x < kWindowWidth; ++x) {
            const auto index = static_cast<std::size_t>(x + y * kWindowWidth);
            ASSERT_EQ(buffer[index], CColor(byHand[index])) << "pixel (" << x << ", " << y << ")";
        }
    }
}

}  // namespace
