// SPDX-License-Identifier: MIT
// The yardstick for the pace of the real program: the same window, passes,
// pauses and event handling, written straight onto SDL in one file with
// plain doubles and no classes. measure_pace runs the two side by side;
// what this one adds to its pauses is the floor for the program's.
#include "support/dither.h"

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kStep = 8;
constexpr int kPasses = 64;
constexpr Uint32 kPauseMs = 50;

// Every eighth pixel of every eighth row from (xOffset, yOffset), row by
// row, each stored as soon as it is known, as the program's pass does.
void DrawPass(std::uint32_t *pixels, int xOffset, int yOffset)
{
    for (int y = yOffset; y < kHeight; y += kStep) {
        const double ci = static_cast<double>(static_cast<long double>(y - 240) * 4 / 640);
        for (int x = xOffset; x < kWidth; x += kStep) {
            const double cr = static_cast<double>(static_cast<long double>(x - 320) * 4 / 640 -
                                                  static_cast<long double>(0.7));
            double zr = 0.0;
            double zi = 0.0;
            int n = 0;
            while (n < 256 && zr * zr + zi * zi <= 16.0) {
                const double nextRe = zr * zr - zi * zi + cr;
                zi = 2.0 * zr * zi + ci;
                zr = nextRe;
                ++n;
            }
            const auto level = static_cast<std::uint32_t>(n);
            pixels[x + y * kWidth] =
                n == 256 ? 0xFF000000u : 0xFF000000u | level << 16 | level << 8 | (128 + level / 2);
        }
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
        SDL_CreateWindow("Corvellasyne", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth,
                         kHeight, SDL_WINDOW_SHOWN);
    SDL_Renderer *renderer =
        window != nullptr ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    SDL_Texture *texture = renderer != nullptr
                               ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                   SDL_TEXTUREACCESS_STATIC, kWidth, kHeight)
                               : nullptr;
    if (texture == nullptr) {
        std::printf("SDL: %s\n", SDL_GetError());
        return 1;
    }

    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kWidth * kHeight), 0xFF000000u);
    bool quit = false;
    for (int pass = 0; pass < kPasses && !quit; ++pass) {
        const int cell = CellOfDitherPass(pass);
        DrawPass(pixels.data(), cell % kStep, cell / kStep);
        SDL_UpdateTexture(texture, nullptr, pixels.data(), kWidth * 4);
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
