// SPDX-License-Identifier: MIT
#include "csdl.h"

// Where SDL has its X11 or Wayland driver: there the window system's own
// headers are what SDL's window-system information brings in (elsewhere,
// such as Windows, they would rename the methods below).
#if defined(SDL_VIDEO_DRIVER_X11) || defined(SDL_VIDEO_DRIVER_WAYLAND)
#include <SDL_syswm.h>
#endif

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

CSDL sdl;

namespace {

// The failure line, for where a checked call fails.
void PrintError(const char *where)
{
    std::printf("Error in %s : %s\n", where, SDL_GetError());
}

// SDL's text when none of the drivers it was given could start is the list
// and "not available": said plainly, it is that there is no display. Only
// where the list is the program's (its hint; SDL_VIDEODRIVER, the user's,
// comes before it and is left in SDL's words).
void SayWhenThereIsNoDisplay()
{
    const char *drivers = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (drivers == nullptr || *drivers == '\0' || std::getenv("SDL_VIDEODRIVER") != nullptr ||
        SDL_GetError() != std::string(drivers) + " not available")
        return;
    static_cast<void>(
        SDL_SetError("No display could be opened (tried SDL's video drivers %s)", drivers));
}

// SDL2 gives an accelerated renderer when asked for one, or none; SDL3
// (through sdl2-compat) disregards the flag and falls back to its software
// renderer, with which the program would run where SDL2 ends it (an X server
// without OpenGL, the dummy driver). The renderer is held to the flag on
// every SDL, unless SDL_RENDER_DRIVER names the renderer: the user's choice
// comes first, as SDL2 takes it.
bool HasWhatWasAskedFor(SDL_Renderer *renderer, Uint32 flags)
{
    if ((flags & SDL_RENDERER_ACCELERATED) == 0 || SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr)
        return true;
    SDL_RendererInfo info;
    return SDL_GetRendererInfo(renderer, &info) == 0 &&
           (info.flags & SDL_RENDERER_ACCELERATED) != 0;
}

}  // namespace

int CSDL::Init(Uint32 flags)
{
#if defined(__EMSCRIPTEN__)
    // In a browser SDL hands the browser its turn after every present as well
    // as in SDL_Delay, and the browser makes that turn last 4 ms or more: a
    // pass then takes 58 ms instead of 54. Delay below hands it over itself,
    // once a pass. Should the hint not take, the passes are only slower.
    static_cast<void>(SDL_SetHint(SDL_HINT_EMSCRIPTEN_ASYNCIFY, "0"));
    // SDL listens for keys on the whole page by default and cancels what the
    // browser would do with them (scrolling, moving the focus), though the
    // program reacts to no key: it listens on the canvas instead, which never
    // takes the focus, so that the keys are the page's.
    static_cast<void>(SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas"));
#endif
    int result = SDL_Init(flags);
    if (result != 0) {
        if ((flags & SDL_INIT_VIDEO) != 0)
            SayWhenThereIsNoDisplay();
        Error("CSDL::Init");
    }
    return result;
}

SDL_Window *CSDL::CreateWindow(const char *title, int x, int y, int w, int h, Uint32 flags)
{
    SDL_Window *window = SDL_CreateWindow(title, x, y, w, h, flags);
    if (window == nullptr)
        Error("CSDL::CreateWindow");
    return window;
}

SDL_Renderer *CSDL::CreateRenderer(SDL_Window *window, int index, Uint32 flags)
{
    SDL_Renderer *renderer = SDL_CreateRenderer(window, index, flags);
    if (renderer != nullptr && !HasWhatWasAskedFor(renderer, flags)) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
        // SDL2's own words where it has no renderer with the flags asked for.
        static_cast<void>(SDL_SetError("Couldn't find matching render driver"));
    }
    if (renderer == nullptr)
        Error("CSDL::CreateRenderer");
    return renderer;
}

int CSDL::SetRenderDrawColor(SDL_Renderer *renderer, int r, int g, int b, int a)
{
    // SDL takes bytes; wider values keep their low eight bits, as a cast would.
    constexpr int kByte = 0xFF;
    int result = SDL_SetRenderDrawColor(
        renderer, static_cast<Uint8>(r & kByte), static_cast<Uint8>(g & kByte),
        static_cast<Uint8>(b & kByte), static_cast<Uint8>(a & kByte));
    if (result != 0)
        Error("CSDL::SetRenderDrawColor");
    return result;
}

int CSDL::RenderClear(SDL_Renderer *renderer)
{
    int result = SDL_RenderClear(renderer);
    if (result != 0)
        Error("CSDL::RenderClear");
    return result;
}

SDL_Texture *CSDL::CreateTexture(SDL_Renderer *renderer, Uint32 format, int access, int w, int h)
{
    SDL_Texture *texture = SDL_CreateTexture(renderer, format, access, w, h);
    if (texture == nullptr)
        Error("CSDL::CreateTexture");
    return texture;
}

int CSDL::UpdateTexture(SDL_Texture *texture, const SDL_Rect *rect, const void *pixels, int pitch)
{
    int result = SDL_UpdateTexture(texture, rect, pixels, pitch);
    if (result != 0)
        Error("CSDL::UpdateTexture");
    return result;
}

int CSDL::RenderCopy(SDL_Renderer *renderer, SDL_Texture *texture, const SDL_Rect *srcrect,
                     const SDL_Rect *dstrect)
{
    int result = SDL_RenderCopy(renderer, texture, srcrect, dstrect);
    if (result != 0)
        Error("CSDL::RenderCopy");
    return result;
}

void CSDL::ShowWindow(SDL_Window *window)
{
    SDL_ShowWindow(window);
}

#if defined(SDL_VIDEO_DRIVER_X11) || defined(SDL_VIDEO_DRIVER_WAYLAND)
SDL_bool CSDL::GetWindowWMInfo(SDL_Window *window, SDL_SysWMinfo *info)
{
    return SDL_GetWindowWMInfo(window, info);
}
#endif

void CSDL::DestroyWindow(SDL_Window *window)
{
    SDL_DestroyWindow(window);
}

void CSDL::DestroyRenderer(SDL_Renderer *renderer)
{
    SDL_DestroyRenderer(renderer);
}

void CSDL::DestroyTexture(SDL_Texture *texture)
{
    SDL_DestroyTexture(texture);
}

void CSDL::RenderPresent(SDL_Renderer *renderer)
{
    SDL_RenderPresent(renderer);
}

void CSDL::Quit()
{
    SDL_Quit();
}

void CSDL::Delay(Uint32 ms)
{
#if defined(__EMSCRIPTEN__)
    // The browser's turn: it shows the last frame and handles its events
    // while the program sleeps (SDL_Delay would spin, the hint being off).
    emscripten_sleep(ms);
#else
    SDL_Delay(ms);
#endif
}

int CSDL::PollEvent(SDL_Event *event)
{
    return SDL_PollEvent(event);
}

int CSDL::PeepEvents(SDL_Event *events, int count, SDL_eventaction action, Uint32 minType,
                     Uint32 maxType)
{
    return SDL_PeepEvents(events, count, action, minType, maxType);
}

int CSDL::PushEvent(SDL_Event *event)
{
    return SDL_PushEvent(event);
}

void CSDL::SetEventFilter(SDL_EventFilter filter, void *userdata)
{
    SDL_SetEventFilter(filter, userdata);
}

SDL_bool CSDL::SetHint(const char *name, const char *value)
{
    return SDL_SetHint(name, value);
}

SDL_bool CSDL::SetHintWithPriority(const char *name, const char *value, SDL_HintPriority priority)
{
    return SDL_SetHintWithPriority(name, value, priority);
}

SDL_RWops *CSDL::RWFromConstMem(const void *mem, int size)
{
    return SDL_RWFromConstMem(mem, size);
}

SDL_Surface *CSDL::LoadBMP_RW(SDL_RWops *src, int freesrc)
{
    return SDL_LoadBMP_RW(src, freesrc);
}

void CSDL::SetWindowIcon(SDL_Window *window, SDL_Surface *icon)
{
    SDL_SetWindowIcon(window, icon);
}

void CSDL::SetWindowMinimumSize(SDL_Window *window, int min_w, int min_h)
{
    SDL_SetWindowMinimumSize(window, min_w, min_h);
}

void CSDL::SetWindowMaximumSize(SDL_Window *window, int max_w, int max_h)
{
    SDL_SetWindowMaximumSize(window, max_w, max_h);
}

void CSDL::FreeSurface(SDL_Surface *surface)
{
    SDL_FreeSurface(surface);
}

void CSDL::GetVersion(SDL_version *ver)
{
    SDL_GetVersion(ver);
}

int CSDL::GetNumVideoDrivers()
{
    return SDL_GetNumVideoDrivers();
}

const char *CSDL::GetVideoDriver(int index)
{
    return SDL_GetVideoDriver(index);
}

void CSDL::SetError(const char *text)
{
    static_cast<void>(SDL_SetError("%s", text));
}

void CSDL::Error(const char *where)
{
    // Nothing is released on purpose: the process ends here, and the
    // operating system takes back the window and the memory.
#if defined(SIGPIPE)
    // A reader that has gone (a closed pipe) loses the line, as a full disk
    // would, and the status is still 1: without this, writing the line would
    // end the process by the signal instead. Nothing else is written after.
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
#endif
    PrintError(where);
    std::exit(1);
}
