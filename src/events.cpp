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
}

void CEvents::Delay(unsigned ms)
{
    sdl.Delay(ms);
}

bool CEvents::QuitRequested()
{
    return quit;
}
