// SPDX-License-Identifier: MIT
// The window and the picture behind it.
//
// `CColor` is one pixel as four bytes in memory, blue, green, red, alpha:
// SDL's BGRA32 format on every machine, so the pixel buffer can be handed to
// SDL as it lies in memory. `CScreen` owns the window, its renderer, one texture and that
// buffer; the program draws into the buffer with `SetPixel` and shows it with
// `Update`.
#ifndef CORVELLASYNE_SCREEN_H
#define CORVELLASYNE_SCREEN_H

#include <SDL.h>

#include <cstdint>

class CColor
{
public:
    // The field order is the byte order in memory, whatever the machine's
    // byte order. Read as one native 32-bit word the four bytes are
    // 0xAARRGGBB (ARGB8888) on a little-endian machine and 0xBBGGRRAA
    // (BGRA8888) on a big-endian one; SDL's BGRA32 names them either way.
    std::uint8_t b;
    std::uint8_t g;
    std::uint8_t r;
    std::uint8_t a;

    CColor();  // opaque black
    CColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha);
    // The value's alpha is its top byte and its blue the bottom one, as
    // arithmetic sees them on any machine: 0xFF020281 is (2, 2, 129, 255).
    explicit CColor(std::uint32_t argb);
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
    // With a buffer, fills it; before one (which the program never does),
    // clears the renderer itself.
    void Clear(CColor colour);
    void Update();
    void Close();

    int Index(int x, int y);
    void SetPixel(int x, int y, CColor colour);
    // The buffer read back; the program itself only writes it.
    CColor GetPixel(int x, int y);
};

extern CScreen screen;

#endif
