// SPDX-License-Identifier: MIT
#include "support/finished_picture.h"

#include "support/screen_on_buffer.h"

#include "main.h"

#include <sstream>
#include <string>

namespace {

// Draws the picture once and converts it pixel by pixel, keeping the row order, so pixel (x, y) is
// at x + y * kWindowWidth.
std::vector<std::uint32_t> ComputeFinishedPicture()
{
    const std::vector<CColor> buffer = RenderWholePicture();
    std::vector<std::uint32_t> picture;
    picture.reserve(buffer.size());
    for (const CColor &c : buffer)
        picture.push_back(ShownPixel(c));
    return picture;
}

}  // namespace

std::vector<CColor> RenderWholePicture()
{
    std::vector<CColor> buffer(kWindowPixels);
    // RenderPass is told only which cell to draw, so the buffer reaches it through this object,
    // which has to live until the loop ends.
    const ScreenOnBuffer onBuffer(buffer.data(), kWindowWidth, kWindowHeight);
    // Row order instead of dither order: each cell is still drawn exactly once, cell 10 as (2, 1).
    for (int cell = 0; cell < kPassCount; ++cell)
        RenderPass(cell % kBlockSize, cell / kBlockSize);
    return buffer;
}

const std::vector<std::uint32_t> &FinishedPicture()
{
    // Computed on the first call only; later calls return a reference to the same vector.
    static const std::vector<std::uint32_t> picture = ComputeFinishedPicture();
    return picture;
}

std::string FirstDifference(const Capture &frame)
{
    // Checked first, because the loops below index both pictures by the window's size.
    if (frame.width != kWindowWidth || frame.height != kWindowHeight)
        return "the frame is " + std::to_string(frame.width) + " x " + std::to_string(frame.height);
    const std::vector<std::uint32_t> &finished = FinishedPicture();
    // Goes row by row, so the pixel reported is the leftmost one of the topmost row that differs.
    for (int y = 0; y < kWindowHeight; ++y) {
        for (int x = 0; x < kWindowWidth; ++x) {
            const std::uint32_t expected = finished[static_cast<std::size_t>(x + y * kWindowWidth)];
            if (frame.At(x, y) != expected) {
                std::ostringstream text;
                text << std::hex << "pixel (" << std::dec << x << ", " << y << ") shows 0x"
                     << std::hex << frame.At(x, y) << ", expected 0x" << expected;
                return text.str();
            }
        }
    }
    return {};
}
