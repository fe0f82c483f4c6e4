#include "support/whole_picture.h"

#include "support/screen_buffer.h"

#include "main.h"

std::vector<CColor> RenderWholePicture()
{
    constexpr int kBlock = 8;
    constexpr int kCells = kBlock * kBlock;

    std::vector<CColor> buffer(kWindowWidth * kWindowHeight);
    const ScreenOnBuffer onBuffer(buffer.data(), kWindowWidth, kWindowHeight);
    for (int cell = 0; cell < kCells; ++cell)
        RenderPass(cell % kBlock, cell / kBlock);
    return buffer;
}
