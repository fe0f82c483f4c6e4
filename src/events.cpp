// SPDX-License-Identifier: MIT
#include "events.h"

#include "csdl.h"

CEvents events;

void CEvents::IgnoreUnwatchedEvents()
{
    // Poll takes one event a turn, 20 a second. A pointer moved over the
    // window makes hundreds a second: queued, they would hold the close
    // request back for as long as they took to come out one by one, and
    // once SDL's queue is full it would be lost. SDL still follows the
    // pointer and the keyboard itself; it only stops queueing their events.
    for (Uint32 type = SDL_FIRSTEVENT + 1; type < SDL_LASTEVENT; ++type) {
        if (type != SDL_QUIT && type != SDL_WINDOWEVENT)
            sdl.EventState(type, SDL_IGNORE);
    }
}

void CEvents::Poll()
{
    SDL_Event event;
    if (sdl.PollEvent(&event) == 0)
        return;
    if (event.type == SDL_QUIT)
        quit = true;
    // Without a compositor nobody keeps a copy of a covered window: when it
    // shows again, the window system asks us to draw it anew.
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED)
        exposed = true;
}

void CEvents::Delay(unsigned ms)
{
    sdl.Delay(ms);
}

bool CEvents::QuitRequested()
{
    return quit;
}

bool CEvents::WindowExposed()
{
    return exposed;
}

void CEvents::ClearWindowExposed()
{
    exposed = false;
}
