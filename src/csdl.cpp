// SPDX-License-Identifier: MIT
#include "csdl.h"

// SDL's window-system information brings in Xlib's types, where SDL was
// built for X11 and its headers are here.
#if defined(SDL_VIDEO_DRIVER_X11) && __has_include(<X11/Xlib.h>)
#include <SDL_syswm.h>
#define CORVELLASYNE_REQUEST_MAP_AGAIN 1
#endif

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
    if (result != 0)
        Error("CSDL::Init");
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

// SDL's X11 driver shows a window by asking for it to be mapped and then
// waiting, without a bound, until the X server says it is. Under a window
// manager the request goes to the window manager, and one in the middle of
// its own start can take it and drop it: SDL would wait for good, and the
// program with it, its window never shown. So while SDL waits, SDL's timer
// thread asks again once a second, as `xdotool windowmap` would (for a
// window that is mapped by then, asking does nothing). It asks on a
// connection of its own: SDL's is locked while SDL waits on it. If the
// window is still not shown after kShowBoundSeconds, the window system is
// not going to show it, and the program ends as after any failed call.
#if defined(CORVELLASYNE_REQUEST_MAP_AGAIN)
namespace {

constexpr Uint32 kMapRequestIntervalMs = 1000;
constexpr Uint32 kShowBoundSeconds = 20;

// Looked up in the Xlib that SDL has loaded already.
using OpenDisplayFunction = Display *(*)(const char *);
using MapRaisedFunction = int (*)(Display *, Window);
using CloseDisplayFunction = int (*)(Display *);
using DisplayStringFunction = char *(*)(Display *);

struct MapRetry {
    std::string display;
    Window window = 0;
    OpenDisplayFunction openDisplay = nullptr;
    MapRaisedFunction mapRaised = nullptr;
    CloseDisplayFunction closeDisplay = nullptr;
    Uint32 asked = 0;
};

Uint32 RequestMapAgain(Uint32 interval, void *retry)
{
    auto *map = static_cast<MapRetry *>(retry);
    if (++map->asked * kMapRequestIntervalMs > kShowBoundSeconds * 1000) {
        // Ended from this thread, without exit's clean-up: the OpenGL
        // library's would wait for the X connection that SDL holds while
        // it waits.
        SDL_SetError("the window system has not shown the window in %u s", kShowBoundSeconds);
        PrintError("CSDL::ShowWindow");
        static_cast<void>(std::fflush(stdout));
        std::_Exit(1);
    }
    Display *connection = map->openDisplay(map->display.c_str());
    if (connection != nullptr) {
        map->mapRaised(connection, map->window);
        map->closeDisplay(connection);  // sends the request on its way
    }
    return interval;
}

// Whether `window` is an X11 window and Xlib's functions were found.
bool PrepareMapRetry(SDL_Window *window, MapRetry &retry)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return false;
    void *xlib = SDL_LoadObject("libX11.so.6");
    if (xlib == nullptr)
        return false;
    retry.window = info.info.x11.window;
    retry.openDisplay =
        reinterpret_cast<OpenDisplayFunction>(SDL_LoadFunction(xlib, "XOpenDisplay"));
    retry.mapRaised = reinterpret_cast<MapRaisedFunction>(SDL_LoadFunction(xlib, "XMapRaised"));
    retry.closeDisplay =
        reinterpret_cast<CloseDisplayFunction>(SDL_LoadFunction(xlib, "XCloseDisplay"));
    auto displayString =
        reinterpret_cast<DisplayStringFunction>(SDL_LoadFunction(xlib, "XDisplayString"));
    if (retry.openDisplay == nullptr || retry.mapRaised == nullptr ||
        retry.closeDisplay == nullptr || displayString == nullptr)
        return false;
    retry.display = displayString(info.info.x11.display);
    return true;
}

}  // namespace

void CSDL::ShowWindow(SDL_Window *window)
{
    // The timer thread runs only while SDL waits: ending the timers joins
    // it, so no tick outlives `retry`.
    MapRetry retry;
    const bool asking = PrepareMapRetry(window, retry) && SDL_InitSubSystem(SDL_INIT_TIMER) == 0;
    if (asking)
        SDL_AddTimer(kMapRequestIntervalMs, RequestMapAgain, &retry);
    SDL_ShowWindow(window);
    if (asking)
        SDL_QuitSubSystem(SDL_INIT_TIMER);
}
#else
void CSDL::ShowWindow(SDL_Window *window)
{
    SDL_ShowWindow(window);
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

void CSDL::Error(const char *where)
{
    // Nothing is released on purpose: the process ends here, and the
    // operating system takes back the window and the memory.
    PrintError(where);
    std::exit(1);
}
