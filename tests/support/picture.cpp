// SPDX-License-Identifier: MIT
#include "support/picture.h"

#include "support/dither.h"
#include "support/screen_on_buffer.h"

#include "main.h"

#include <sstream>
#include <string>

namespace {

// Comparable with a whole pixel because the top byte of 0x00RRGGBB is zero.
constexpr std::uint32_t kBlack = 0;

// The slow part behind FinishedPicture, which runs it once: renders all passes, then turns each
// colour into the pixel value a capture would hold.
std::vector<std::uint32_t> ComputeFinishedPicture()
{
    const std::vector<CColor> buffer = RenderWholePicture();
    std::vector<std::uint32_t> picture;
    picture.reserve(buffer.size());
    for (const CColor &c : buffer)
        picture.push_back(ShownPixel(c));
    return picture;
}

enum class CellState { Drawn, Black, Mixed };

// Sorts one sub-grid by comparing all its pixels with both the finished picture and black. A
// single black pixel proves nothing, since points inside the set are black when drawn too, so both
// flags run over the whole sub-grid. The caller makes sure the frame has the window's size.
CellState StateOfCell(const Capture &frame, int cell)
{
    const std::vector<std::uint32_t> &finished = FinishedPicture();
    bool allDrawn = true;
    bool allBlack = true;
    for (int y = cell / kBlockSize; y < kWindowHeight; y += kBlockSize) {
        for (int x = cell % kBlockSize; x < kWindowWidth; x += kBlockSize) {
            const std::uint32_t shown = frame.At(x, y);
            allDrawn =
                allDrawn && shown == finished[static_cast<std::size_t>(x + y * kWindowWidth)];
            allBlack = allBlack && shown == kBlack;
        }
    }
    if (allDrawn)
        return CellState::Drawn;  // every sub-grid has points outside the set, so never both
    return allBlack ? CellState::Black : CellState::Mixed;
}

}  // namespace

std::vector<CColor> RenderWholePicture()
{
    std::vector<CColor> buffer(kWindowPixels);
    // Stays in scope for the whole loop: RenderPass takes no buffer, and draws into this one by
    // way of onBuffer.
    const ScreenOnBuffer onBuffer(buffer.data(), kWindowWidth, kWindowHeight);
    for (int cell = 0; cell < kPassCount; ++cell)
        RenderPass(cell % kBlockSize, cell / kBlockSize);
    return buffer;
}

const std::vector<std::uint32_t> &FinishedPicture()
{
    // Kept for the life of the process, so the many comparisons made while searching a screen do
    // not render the picture again.
    static const std::vector<std::uint32_t> picture = ComputeFinishedPicture();
    return picture;
}

// Counts the drawn passes from the start of the dither order, then requires the rest to be black.
// Five drawn passes and 59 black ones give 5; an entirely black frame gives 0; a gap in the order
// gives -1.
int PassesShown(const Capture &frame)
{
    if (frame.width != kWindowWidth || frame.height != kWindowHeight)
        return -1;
    // Passes 0 .. k-1 drawn, k .. 63 still black, and nothing else.
    int passes = 0;
    while (passes < kPassCount && StateOfCell(frame, CellOfDitherPass(passes)) == CellState::Drawn)
        ++passes;
    // The pass that stopped the count is looked at again here, since not being Drawn could mean
    // either Black or Mixed.
    for (int pass = passes; pass < kPassCount; ++pass) {
        if (StateOfCell(frame, CellOfDitherPass(pass)) != CellState::Black)
            return -1;
    }
    return passes;
}

// Weaker than PassesShown: it does not compare colours with the finished picture, so a sub-grid
// that is only partly drawn can count.
bool ShowsEverySubGrid(const Capture &frame)
{
    if (frame.width != kWindowWidth || frame.height != kWindowHeight)
        return false;
    for (int cell = 0; cell < kPassCount; ++cell) {
        bool drawn = false;
        for (int y = cell / kBlockSize; y < kWindowHeight && !drawn; y += kBlockSize) {
            for (int x = cell % kBlockSize; x < kWindowWidth && !drawn; x += kBlockSize)
                drawn = frame.At(x, y) != kBlack;
        }
        if (!drawn)
            return false;
    }
    return true;
}

// Stops at the first mismatch in row order; a frame of another size is reported by its size alone,
// before any pixel is read.
std::string FirstDifference(const Capture &frame)
{
    if (frame.width != kWindowWidth || frame.height != kWindowHeight)
        return "the frame is " + std::to_string(frame.width) + " x " + std::to_string(frame.height);
    const std::vector<std::uint32_t> &finished = FinishedPicture();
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

// Copies the rectangle row by row. It has to lie inside the capture, as nothing here clips it;
// FindFinishedPicture's loop bounds see to that.
Capture Crop(const Capture &capture, int x, int y, int width, int height)
{
    Capture part;
    part.width = width;
    part.height = height;
    part.pixels.reserve(static_cast<std::size_t>(width * height));
    for (int row = y; row < y + height; ++row) {
        // Rows are stored one after another: in a capture 10 wide, x = 2 and row = 1 start at
        // index 12, and the next row at 22.
        const auto start = capture.pixels.begin() + (x + row * capture.width);
        part.pixels.insert(part.pixels.end(), start, start + width);
    }
    return part;
}

// Tries each place where the whole picture fits, from the top left in row order, and gives the
// first exact match. x and y are written only on success.
bool FindFinishedPicture(const Capture &screen, int &x, int &y)
{
    // A few points of the picture rule out almost every place at once; the
    // whole picture is compared only where they all match.
    const std::vector<std::uint32_t> &finished = FinishedPicture();
    struct Point {
        int x, y;
    };
    // Offsets within the picture, which is 640 x 480, so they include three of its corners.
    const Point probes[] = {{0, 0}, {639, 0}, {320, 240}, {432, 80}, {100, 100}, {0, 479}};
    // On a 1000 x 700 screen top runs from 0 to 220 and left from 0 to 360; a screen smaller than
    // the picture gives no turns and so false.
    for (int top = 0; top + kWindowHeight <= screen.height; ++top) {
        for (int left = 0; left + kWindowWidth <= screen.width; ++left) {
            bool matches = true;
            for (const Point &probe : probes) {
                matches = matches &&
                          screen.At(left + probe.x, top + probe.y) ==
                              finished[static_cast<std::size_t>(probe.x + probe.y * kWindowWidth)];
            }
            // The && keeps Crop, which copies 307200 pixels, from running at places the probes
            // have already ruled out.
            if (matches &&
                FirstDifference(Crop(screen, left, top, kWindowWidth, kWindowHeight)).empty()) {
                x = left;
                y = top;
                return true;
            }
        }
    }
    return false;
}
