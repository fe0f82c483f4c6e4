// SPDX-License-Identifier: MIT
// The program run where the session gives it no display (program_run.h):
// no DISPLAY, WAYLAND_DISPLAY or XAUTHORITY, and a runtime folder and a
// home of its own, where no Wayland socket and no cookie lies; what a case
// gives it (a display that is not there, a video driver named) comes in
// its run.
#ifndef CORVELLASYNE_TESTS_PROGRAM_WITHOUT_DISPLAY_H
#define CORVELLASYNE_TESTS_PROGRAM_WITHOUT_DISPLAY_H

#include "support/program_run.h"
#include "support/temporary_path.h"

class ProgramWithoutDisplay : public ProgramRun
{
protected:
    // Starts the program with `run`'s variables after those above, and
    // returns at once. A run before it must be over.
    void Start(const RunOptions &run);

private:
    const TemporaryPath home_{"home", TemporaryPath::Kind::Folder};
};

#endif
