// SPDX-License-Identifier: MIT
// The program run in weston (weston.h), whose screen is a window of the
// test's Xvfb (program_in_x_server.h): what weston composed is grabbed from
// the X server's screen.
#ifndef CORVELLASYNE_TESTS_PROGRAM_IN_WESTON_H
#define CORVELLASYNE_TESTS_PROGRAM_IN_WESTON_H

// program_in_x_server.h brings GoogleTest in before Xlib, whose macros would break it.
#include "support/program_in_x_server.h"

#include "support/weston.h"

class ProgramInWeston : public ProgramInXServer
{
protected:
    ProgramInWeston();

    // weston, with its XWayland if asked, its renderer and the scale of its
    // output, ready, in weston_; after the X server, if StartServer has not
    // started one, with room for weston's screen at that scale. The program
    // starts after it, as a Wayland client (Start(weston_->ProgramRun())) or
    // as an X client of its XWayland.
    void StartWeston(bool xwayland, WestonRenderer renderer = WestonRenderer::Pixman,
                     int scale = 1);

    // The fixture's (StartOnServer).
    Weston *weston_ = nullptr;
};

#endif
