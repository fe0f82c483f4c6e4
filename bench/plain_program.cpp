// SPDX-License-Identifier: MIT
// The yardstick for the pace of the real program: the same window, passes,
// pauses and event handling, written straight onto SDL in one file with
// plain doubles and no classes. measure_pace runs the two side by side;
// what this one adds to its pauses is the floor for the program's.
#include "support/baseline.h"
#include "support/dither.h"
#include "support/program_passes.h"

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr auto kPauseMs = static_cast<Uint32>(kTurn.count());

// Every eighth pixel of every eighth row from (xOffset, yOffset), row by
// row, each stored as soon as it is known, as the program's pass does.
void DrawPass(std::uint32_t *pixels, int xOffset, int yOffset)
{
    for (int y = yOffset; y < kWindowHeight; y += kBlockSize) {
        const double ci = ImaginaryPartByHand(y);
        for (int x = xOffset; x < kWindowWidth; x += kBlockSize)
            pixels[x + y * kWindowWidth] = PixelByHand(RealPartByHand(x), ci);
    }
}

// One event at most, as the program takes them.
bool QuitRequested()
{
    SDL_Event event;
    return SDL_PollEvent(&event) != 0 && event.type == SDL_QUIT;
}

}  // namespace

int main(int /*argc*/, char ** /*argv*/)
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::printf("SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window *window =
        SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                         kWindowWidth, kWindowHeight, SDL_WINDOW_SHOWN);
    SDL_Renderer *renderer =
        window != nullptr ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    SDL_Texture *texture =
        renderer != nullptr
            ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                kWindowWidth, kWindowHeight)
            : nullptr;
    if (texture == nullptr) {
        std::printf("SDL: %s\n", SDL_GetError());
        return 1;
    }

    std::vector<std::uint32_t> pixels(std::size_t{kWindowPixels}, 0xFF000000u);
    bool quit = false;
    for (int pass = 0; pass < kPassCount && !quit; ++pass) {
        const int cell = CellOfDitherPass(pass);
        DrawPass(pixels.data(), cell % kBlockSize, cell / kBlockSize);
        SDL_UpdateTexture(texture, nullptr, pixels.data(), kWindowWidth * 4);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        SDL_Delay(kPauseMs);
        quit = QuitRequested();
    }
    while (!quit) {
        quit = QuitRequested();
        SDL_Delay(kPauseMs);
    }

    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
