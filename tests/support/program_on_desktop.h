// SPDX-License-Identifier: MIT
// The program in Xvfb under openbox, with picom composing the screen if
// asked: the fixture of the tests that look at it on such a desktop.
#ifndef CORVELLASYNE_TESTS_PROGRAM_ON_DESKTOP_H
#define CORVELLASYNE_TESTS_PROGRAM_ON_DESKTOP_H

// program_under_window_manager.h brings GoogleTest in before Xlib, whose macros would break it.
#include "support/program_under_window_manager.h"

#include "support/compositor.h"

// The desktops the program runs on here: openbox alone, or with picom
// composing the screen.
enum class Desktop { Openbox, OpenboxWithPicom };

class ProgramOnDesktop : public ProgramUnderWindowManager
{
protected:
    ProgramOnDesktop();

    // The desktop the program starts on, and the program on it, with its window framed.
    void StartOnDesktop(Desktop desktop = Desktop::Openbox);

    // With picom, the fixture's (StartOnServer); otherwise null.
    Compositor *compositor_ = nullptr;
};

#endif
