// SPDX-License-Identifier: MIT
// A session that gives the program no display: no DISPLAY, WAYLAND_DISPLAY
// or XAUTHORITY, and a runtime folder and a home of its own, where no
// Wayland socket and no cookie lies. What a case gives it besides (a
// display that is not there, a video driver named) comes in its run.
#ifndef CORVELLASYNE_TESTS_NO_DISPLAY_H
#define CORVELLASYNE_TESTS_NO_DISPLAY_H

#include "support/start_program.h"
#include "support/temporary_path.h"

#include <string>

class NoDisplay
{
public:
    // True once its folder is made; why not, for a failure message.
    bool Ready() const { return !home_.Path().empty(); }
    static std::string WhyNotReady() { return "no folder for the program's home"; }
    // `run` in that session: the variables above, then `run`'s own.
    RunOptions ClientRun(const RunOptions &run = RunOptions()) const;

private:
    const TemporaryPath home_{"home", TemporaryPath::Kind::Folder};
};

#endif
