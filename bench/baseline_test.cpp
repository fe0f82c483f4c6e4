// SPDX-License-Identifier: MIT
// The hand-written yardstick must draw exactly the program's picture, or
// comparing their speed means nothing.
#include <gtest/gtest.h>

#include "baseline.h"
#include "support/picture.h"

#include <vector>

namespace {

TEST(Baseline, DrawsTheSamePictureAsTheProgramsPass)
{
    const std::vector<CColor> buffer = RenderWholePicture();
    std::vector<std::uint32_t> byHand(buffer.size());
    DrawPictureByHand(byHand.data());
    for (int y = 0; y < kBaselineHeight; ++y) {
        for (int x = 0; x < kBaselineWidth; ++x) {
            const CColor c = buffer[static_cast<std::size_t>(x + y * kBaselineWidth)];
            const std::uint32_t packed =
                std::uint32_t{c.a} << 24 | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
            ASSERT_EQ(packed, byHand[static_cast<std::size_t>(x + y * kBaselineWidth)])
                << "pixel (" << x << ", " << y << ")";
        }
    }
}

}  // namespace
