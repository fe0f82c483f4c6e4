// SPDX-License-Identifier: MIT
#include "support/whole_picture.h"

#include "support/screen_on_buffer.h"

#include "main.h"

std::vector<CColor> RenderWholePicture()
{
    std::vector<CColor> buffer(kWindowPixels);
    const ScreenOnBuffer onBuffer(buffer.data(), kWindowWidth, kWindowHeight);
    // Cell 10, for example, gives RenderPass(2, 1); the loop takes every pair from (0, 0) to (7,
    // 7) once.
    for (int cell = 0; cell < kPassCount; ++cell)
        RenderPass(cell % kBlockSize, cell / kBlockSize);
    return buffer;
}
