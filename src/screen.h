// SPDX-License-Identifier: MIT
// The window and the picture behind it.
//
// `CColor` is one pixel as SDL's ARGB8888 format lays it out on a
// little-endian machine, so the pixel buffer can be handed to SDL as it lies
// in memory. `CScreen` owns the window, its renderer, one texture and that
// buffer; the program draws into the buffer with `SetPixel` and shows it with
// `Update`.
#ifndef CORVELLASYNE_SCREEN_H
#define CORVELLASYNE_SCREEN_H

#include <SDL.h>

#include <cstdint>

class CColor
{
public:
    // The field order is the byte order in memory: read as one
    // little-endian 32-bit word the four bytes are 0xAARRGGBB.
    std::uint8_t b;
    std::uint8_t g;
    std::uint8_t r;
    std::uint8_t a;

    CColor();  // opaque black
    CColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha);
    explicit CColor(std::uint32_t argb);  // alpha in the top byte, blue in the bottom one
};

class CScreen
{
public:
    int width = 0;
    int height = 0;
    SDL_Window *window = nullptr;
    SDL_Renderer *renderer = nullptr;
    SDL_Texture *texture = nullptr;
    CColor *pixels = nullptr;  // width * height colours, row-major; null before CreateBuffer

    void Init(const char *title, int width, int height);
    void CreateBuffer();
    void Clear(CColor colour);
    void Update();
    void Close();

    int Index(int x, int y);
    void SetPixel(int x, int y, CColor colour);
    CColor GetPixel(int x, int y);
};

extern CScreen screen;

#endif
