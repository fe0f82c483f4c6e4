// SPDX-License-Identifier: MIT
// Which window system the desktop session is served by, as the session
// itself tells: the program's window goes where the session's own windows
// go.
//
// SDL2 tries its X11 driver before its Wayland one, and SDL3 (sdl2-compat)
// the other way round, whatever the session: in a Wayland session with
// XWayland the window would be an X window on SDL2, and in an X session
// SDL3 would first knock at Wayland, whose library then complains on
// standard error wherever XDG_RUNTIME_DIR is unset (sudo, su, a container
// given the X socket). So the program puts them in the session's order:
//  - Wayland first where a compositor answers on the session's socket
//    (WAYLAND_DISPLAY) and a window of its gets a frame with a close
//    button: the compositor draws one (server-side decorations), or
//    libdecor, with which SDL draws one, has a plugin to draw it with. A
//    compositor without either (weston with no libdecor plugin) would show
//    a window that cannot be closed: XWayland's windows are framed there,
//    so X11 comes first;
//  - X11 first where the compositor offers no seat (no keyboard, no
//    pointer: weston's headless backend, a remote desktop's before anybody
//    connects), as nobody could close a window there; and where SDL's
//    Wayland driver is known to crash on such a compositor (SDL 2.26),
//    Wayland not at all;
//  - X11 first where the compositor does not answer within a second
//    (stopped under a debugger, a frozen nested session): where the
//    session has no X display, SDL then waits on it as it would anyway;
//  - X11 first everywhere else, a dead Wayland socket included;
//  - Wayland not at all where no Wayland socket can be named (neither
//    WAYLAND_DISPLAY as a full path, nor XDG_RUNTIME_DIR to find it in):
//    trying it would only make libwayland complain.
// SDL's drivers that show nothing are left out: the user's SDL_VIDEODRIVER
// alone names them. And SDL_VIDEODRIVER comes before all of this, as SDL
// puts it before the program's hint (screen.cpp sets it).
#ifndef CORVELLASYNE_SESSION_H
#define CORVELLASYNE_SESSION_H

#include <string>
#include <vector>

class CSession
{
public:
    // This SDL's video drivers that show a window, in the order this
    // session asks for, as SDL_VIDEODRIVER lists them: "x11,wayland,KMSDRM"
    // in an X session on Debian 12, "wayland,x11,KMSDRM" in a Wayland one.
    // Asked before SDL starts.
    std::string VideoDrivers();

private:
    // `drivers`, SDL's video drivers that show a window in SDL's own order,
    // in the order this session asks for, without those it cannot serve.
    std::vector<std::string> OrderVideoDrivers(const std::vector<std::string> &drivers);

    // Where Wayland goes in the order.
    enum class Place { First, AfterX11, Nowhere };

    // First where a Wayland compositor answers on the session's socket, has
    // a seat and frames its windows.
    Place PlaceOfWayland();
    // A Wayland socket can be named at all.
    bool WaylandReachable();
};

extern CSession session;

#endif
