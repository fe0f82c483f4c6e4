// SPDX-License-Identifier: MIT
// Showing the window as the window manager decides.
//
// SDL's X11 driver shows a window by asking for it to be mapped and then
// waiting, without a bound, for the X server to say it is. Under a window
// manager the request goes to the window manager, which has the last word:
// one still starting may drop it, a stopped one answers late, and one whose
// rules put the window on another workspace or start it minimised takes the
// window and keeps it unmapped, as it should. `CWindowSystem::Show` follows
// it in each case:
//  - as long as no window manager has taken the window (neither put the
//    ICCCM's sign of a managed window, WM_STATE, on it nor put it into a
//    frame of its own), it asks again once a second, in case the request
//    was dropped;
//  - once one has, it never asks again, and a window kept unmapped ends
//    SDL's wait all the same: set-up goes on, and the picture is there when
//    the user goes to the window;
//  - however long the window manager takes, it waits: slow is not failed.
//
// On Wayland the window is shown as SDL shows it, and then its fixed size
// is told to the compositor as the size hints tell an X window manager
// (SDL2 leaves it out there): a tiling compositor then floats it at its
// size instead of stretching it over the screen. And a Wayland compositor
// that has gone reaches the program as SDL's close request (SDL has no
// other way to say it): `LostConnection` tells the two apart. An X server
// that has gone ends the program in Xlib, with Xlib's message.
//
// Elsewhere (Windows, the browser) showing is SDL's plain show.
#ifndef CORVELLASYNE_WINDOW_SYSTEM_H
#define CORVELLASYNE_WINDOW_SYSTEM_H

#include <SDL.h>

#include <string>

class CWindowSystem
{
public:
    // Shows `window`, of `width` x `height` for good, and returns once the
    // window system has it: mapped, or taken by a window manager that keeps
    // it unmapped. Called once, from the thread that initialised SDL.
    void Show(SDL_Window *window, int width, int height);
    // What was lost, if the connection to the window system has gone (SDL
    // passes that off as a close request); empty while it holds. Asked
    // before each poll and after a close.
    std::string LostConnection();

private:
    SDL_Window *window_ = nullptr;
};

extern CWindowSystem windowSystem;

#endif
