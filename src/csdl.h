// SPDX-License-Identifier: MIT
// The program's only door to SDL.
//
// Every SDL function the program uses is reached through the global `sdl`.
// The calls the program cannot go on without are checked here, so that their
// callers never have to: a failure prints one line on standard output and
// ends the process with status 1. The others are not checked: SDL gives some
// of them no result, and the rest a result that their callers read, or drop
// where there is nothing for the program to do about it (with
// static_cast<void>, and the reason beside it), as each says below. It
// wraps SDL and nothing of the program: which drivers to hand SDL, and what
// a close request may hide, are for the parts above it.
#ifndef CORVELLASYNE_CSDL_H
#define CORVELLASYNE_CSDL_H

#include <SDL.h>

// Declared in SDL_syswm.h, which brings in the window system's own headers.
#if defined(SDL_VIDEO_DRIVER_X11) || defined(SDL_VIDEO_DRIVER_WAYLAND)
struct SDL_SysWMinfo;
#endif

class CSDL
{
public:
    // Checked: these never return a failure to the caller.
    // Where none of the video drivers the program's hint gave SDL starts,
    // Init's failure says so plainly: "No display could be opened (tried
    // SDL's video drivers x11,wayland,KMSDRM)".
    int Init(Uint32 flags);
    SDL_Window *CreateWindow(const char *title, int x, int y, int w, int h, Uint32 flags);
    SDL_Renderer *CreateRenderer(SDL_Window *window, int index, Uint32 flags);
    int SetRenderDrawColor(SDL_Renderer *renderer, int r, int g, int b, int a);
    int RenderClear(SDL_Renderer *renderer);
    SDL_Texture *CreateTexture(SDL_Renderer *renderer, Uint32 format, int access, int w, int h);
    int UpdateTexture(SDL_Texture *texture, const SDL_Rect *rect, const void *pixels, int pitch);
    int RenderCopy(SDL_Renderer *renderer, SDL_Texture *texture, const SDL_Rect *srcrect,
                   const SDL_Rect *dstrect);

    // Unchecked: SDL2 gives these no result, and so no way to report a failure.
    void ShowWindow(SDL_Window *window);
    void DestroyWindow(SDL_Window *window);
    void DestroyRenderer(SDL_Renderer *renderer);
    void DestroyTexture(SDL_Texture *texture);
    void RenderPresent(SDL_Renderer *renderer);
    void Quit();
    void Delay(Uint32 ms);
    void SetEventFilter(SDL_EventFilter filter, void *userdata);
    void SetWindowIcon(SDL_Window *window, SDL_Surface *icon);
    void SetWindowMinimumSize(SDL_Window *window, int min_w, int min_h);
    void SetWindowMaximumSize(SDL_Window *window, int max_w, int max_h);
    void FreeSurface(SDL_Surface *surface);
    void GetVersion(SDL_version *ver);

    // Unchecked, each result read by its caller or dropped:
#if defined(SDL_VIDEO_DRIVER_X11) || defined(SDL_VIDEO_DRIVER_WAYLAND)
    // whether SDL knows the window's window system;
    SDL_bool GetWindowWMInfo(SDL_Window *window, SDL_SysWMinfo *info);
#endif
    // 1 with an event taken, 0 with the queue empty;
    int PollEvent(SDL_Event *event);
    // how many events were taken, or -1 where SDL could not lock its queue:
    // the caller stops at anything but one;
    int PeepEvents(SDL_Event *events, int count, SDL_eventaction action, Uint32 minType,
                   Uint32 maxType);
    // 1 once queued, 0 if the event filter dropped it, below 0 without room
    // or memory: the caller keeps a close request that could not be queued;
    int PushEvent(SDL_Event *event);
    // false where the environment sets the hint, and dropped: the user's
    // setting comes first, and the program's hints are only its defaults;
    SDL_bool SetHint(const char *name, const char *value);
    // false for an override only without the memory to keep it, and dropped:
    // an override is set whatever the environment says, so the caller makes
    // one only where the environment sets nothing;
    SDL_bool SetHintWithPriority(const char *name, const char *value, SDL_HintPriority priority);
    // how many video drivers this SDL has, and the name of each (null past
    // the last): the caller chooses among them;
    int GetNumVideoDrivers();
    const char *GetVideoDriver(int index);
    // null where the icon cannot be made: the window is whole without it.
    SDL_RWops *RWFromConstMem(const void *mem, int size);
    SDL_Surface *LoadBMP_RW(SDL_RWops *src, int freesrc);

    // SDL's error text from here on (SDL_SetError's result is always -1),
    // for a failure the caller found in what SDL gave it; Error prints it.
    void SetError(const char *text);

    // Prints "Error in <where> : <SDL's error text>" and exits with status 1.
    [[noreturn]] void Error(const char *where);
};

extern CSDL sdl;

#endif
