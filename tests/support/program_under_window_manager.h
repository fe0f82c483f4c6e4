// SPDX-License-Identifier: MIT
// The program under one of the window managers of Debian's archive, which
// the test starts before or after the program: the fixture of the tests on
// such a desktop, and what their failure messages say of both.
#ifndef CORVELLASYNE_TESTS_PROGRAM_UNDER_WINDOW_MANAGER_H
#define CORVELLASYNE_TESTS_PROGRAM_UNDER_WINDOW_MANAGER_H

// program_in_x_server.h brings GoogleTest in before Xlib, whose macros would break it.
#include "support/program_in_x_server.h"

#include "support/window_manager.h"

#include <initializer_list>
#include <string>

class ProgramUnderWindowManager : public ProgramInXServer
{
protected:
    // The window managers the fixture's tests start; each, and wmctrl,
    // must be installed.
    explicit ProgramUnderWindowManager(std::initializer_list<WindowManagerKind> managers);

    // Starts the window manager on the server, with the user's rule for the
    // program's window if asked, in windowManager_; it is ready.
    void StartWindowManager(WindowManagerKind manager, WindowRule rule = WindowRule::NoRule);
    // What a failure message says of the program and the window manager.
    std::string State();
    // Until the window manager has taken the program's window (WM_STATE), in window_.
    void WaitForManagedWindow();
    // The shown window, framed, with the finished picture pixel for pixel;
    // then the close ends the program with status 0.
    void ExpectFramedPictureAndCleanClose(const std::string &what);

    // The fixture's (StartOnServer) until StopProgramAndDesktop().
    WindowManager *windowManager_ = nullptr;
};

#endif
