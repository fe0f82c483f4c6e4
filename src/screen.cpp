// SPDX-License-Identifier: MIT
#include "screen.h"

#include "csdl.h"
#include "icon.h"
#include "session.h"
#include "window_system.h"

#include <cstdlib>
#include <cstring>
#include <string>

// The buffer is uploaded byte for byte, so a colour must be exactly one
// BGRA32 pixel wide.
static_assert(sizeof(CColor) == 4, "a colour must occupy four bytes");

CScreen screen;

CColor::CColor() : b(0), g(0), r(0), a(255)
{
}

CColor::CColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha)
    : b(blue), g(green), r(red), a(alpha)
{
}

CColor::CColor(std::uint32_t argb)
    : b(static_cast<std::uint8_t>(argb)), g(static_cast<std::uint8_t>(argb >> 8)),
      r(static_cast<std::uint8_t>(argb >> 16)), a(static_cast<std::uint8_t>(argb >> 24))
{
}

namespace {

// At a scale above 1 (a HiDPI Wayland output, Windows at 150 %), the window
// keeps its size in the session's units and its drawable has the output's
// pixels, so that the picture is drawn by the renderer, pixel by pixel
// (every picture pixel an exact 2 x 2 block at scale 2), not stretched and
// filtered by the compositor or the system. The web page draws its canvas
// at the device's pixel ratio itself, crisp already: there the canvas keeps
// the picture's size.
#if defined(__EMSCRIPTEN__)
constexpr Uint32 kHighPixelDensity = 0;
#else
constexpr Uint32 kHighPixelDensity = SDL_WINDOW_ALLOW_HIGHDPI;
#endif

// SDL3's name: SDL2's headers do not have it.
const char *const kScaleToDisplay = "SDL_VIDEO_WAYLAND_SCALE_TO_DISPLAY";

}  // namespace

void CScreen::Init(const char *title, int width, int height)
{
    // SDL keeps the screen from blanking while it runs, as a game or a film
    // would want: it resets the X screen saver every 30 s and holds Wayland's
    // idle inhibitor. A still picture waiting to be closed should let the
    // screen blank and the session lock as any other window does. A setting
    // of SDL_VIDEO_ALLOW_SCREENSAVER in the environment still comes first:
    // the hint's false then is dropped, the user's setting standing.
    static_cast<void>(sdl.SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1"));
    // The window's size is in the session's units (logical pixels) at any
    // scale. sdl2-compat has SDL3 count an SDL2 program's window in the
    // output's pixels instead, which at scale 2 makes it a quarter of the
    // size the session asks for; SDL2 knows no such setting. sdl2-compat
    // sets it in SDL_Init, over any hint of ordinary priority set before:
    // only an override outlasts that, and an override would outlast the
    // user's own setting in the environment too, which SDL puts first
    // otherwise. So it is made only where the environment has none. Its
    // false comes only for want of memory and is dropped: the window is then
    // counted as sdl2-compat counts it, smaller at a scale above 1.
    if (std::getenv(kScaleToDisplay) == nullptr)
        static_cast<void>(sdl.SetHintWithPriority(kScaleToDisplay, "0", SDL_HINT_OVERRIDE));
#if defined(_WIN32)
    // On Windows SDL counts the window in pixels unless told to count it
    // in the system's points, which at 150 % are 1.5 pixels each; it then
    // also declares itself aware of each monitor's scale, as the program's
    // manifest does, so that Windows does not stretch the window as a
    // bitmap. Each false, where the environment sets the hint, is dropped:
    // the user's setting comes first.
    static_cast<void>(sdl.SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2"));
    static_cast<void>(sdl.SetHint(SDL_HINT_WINDOWS_DPI_SCALING, "1"));
#endif
    // SDL's drivers that show a window, in the session's order (session.h).
    // The hint's false, where the environment sets SDL_VIDEODRIVER, is
    // dropped: the user's list comes first.
    const std::string drivers = session.VideoDrivers();
    if (!drivers.empty())
        static_cast<void>(sdl.SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str()));
    sdl.Init(SDL_INIT_VIDEO);
    this->width = width;
    this->height = height;
    // Shown once it has its renderer, not before: SDL makes the window anew
    // for an OpenGL renderer, and a window already shown would be hidden and
    // shown again, each a wait for the window system.
    window = sdl.CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                              height, SDL_WINDOW_HIDDEN | kHighPixelDensity);
    // No vertical synchronisation: the program paces itself with its pauses.
#if defined(__EMSCRIPTEN__)
    // A browser may give no WebGL (switched off, a blocklisted GPU, a remote
    // desktop): with no flags SDL tries its WebGL renderer first, then its
    // software one, which draws the same pixels into the canvas.
    renderer = sdl.CreateRenderer(window, -1, 0);
#else
    renderer = sdl.CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
#endif
    // After the renderer, which may have made the window anew.
    SetIcon(window);
    windowSystem.Show(window, width, height);
}

void CScreen::CreateBuffer()
{
    // Named by byte order, as CColor lies in memory: SDL takes it for
    // ARGB8888 on a little-endian machine and BGRA8888 on a big-endian one,
    // where ARGB8888 would read the bytes backwards and draw the set blue.
    texture = sdl.CreateTexture(renderer, SDL_PIXELFORMAT_BGRA32, SDL_TEXTUREACCESS_STATIC, width,
                                height);
    const int count = width * height;
    pixels = new CColor[count];
    // A fresh buffer is all zero bytes, transparent black, until the first Clear.
    std::memset(static_cast<void *>(pixels), 0, sizeof(CColor) * static_cast<std::size_t>(count));
}

void CScreen::Clear(CColor colour)
{
    if (pixels == nullptr) {
        sdl.SetRenderDrawColor(renderer, colour.r, colour.g, colour.b, colour.a);
        sdl.RenderClear(renderer);
        return;
    }
    // With a buffer the picture lives there; the window follows at the next Update.
    const int count = width * height;
    for (int i = 0; i < count; ++i)
        pixels[i] = colour;
}

void CScreen::Update()
{
    if (pixels != nullptr) {
        const int pitch = width * static_cast<int>(sizeof(CColor));
        sdl.UpdateTexture(texture, nullptr, pixels, pitch);
        sdl.RenderCopy(renderer, texture, nullptr, nullptr);
    }
    sdl.RenderPresent(renderer);
}

void CScreen::Close()
{
    if (pixels != nullptr) {
        delete[] pixels;
        pixels = nullptr;
        sdl.DestroyTexture(texture);
        texture = nullptr;
    }
    sdl.DestroyRenderer(renderer);
    renderer = nullptr;
    sdl.DestroyWindow(window);
    window = nullptr;
    sdl.Quit();
}

int CScreen::Index(int x, int y)
{
    return x + y * width;
}

void CScreen::SetPixel(int x, int y, CColor colour)
{
    pixels[Index(x, y)] = colour;
}

CColor CScreen::GetPixel(int x, int y)
{
    return pixels[Index(x, y)];
}
