// SPDX-License-Identifier: MIT
// picom, a compositor on the test's X server, started and stopped with it.
#ifndef CORVELLASYNE_TESTS_PICOM_H
#define CORVELLASYNE_TESTS_PICOM_H

#include "support/desktop_process.h"
#include "support/process.h"

#include <string>

// picom with its xrender backend: every window is drawn off-screen first
// and then composed onto the screen. Ready() once picom composes the screen.
class Picom : public DesktopProcess
{
public:
    static constexpr PackagedProgram kProgram{"picom", "picom"};

    explicit Picom(const std::string &display);
};

#endif
