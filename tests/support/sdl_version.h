// SPDX-License-Identifier: MIT
// Which SDL the program runs on, as the tests' own link to it says: the
// same library the program loads.
#ifndef CORVELLASYNE_TESTS_SDL_VERSION_H
#define CORVELLASYNE_TESTS_SDL_VERSION_H

#include <SDL.h>

// SDL_VERSIONNUM of the SDL linked at run time.
inline int LinkedSdl()
{
    SDL_version linked{};
    SDL_GetVersion(&linked);
    return SDL_VERSIONNUM(linked.major, linked.minor, linked.patch);
}

// SDL3 behind sdl2-compat, which gives its own versions from 2.32.50 on;
// SDL2 itself never got that far.
inline bool RunsOnSdl3()
{
    return LinkedSdl() >= SDL_VERSIONNUM(2, 32, 50);
}

#endif
