// SPDX-License-Identifier: MIT
#include "events.h"

#include "csdl.h"

CEvents events;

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
