// SPDX-License-Identifier: MIT
#include "support/program_without_display.h"

// Overrides a copy of the caller's options, so `run` stays unchanged; if the folder could not be
// made, the assertion returns before anything starts.
void ProgramWithoutDisplay::Start(const RunOptions &run)
{
    ASSERT_FALSE(home_.Path().empty()) << "no folder for the program's home";
    RunOptions nowhere = run;
    nowhere.environment = {{"DISPLAY", "", true},
                           {"WAYLAND_DISPLAY", "", true},
                           {"XAUTHORITY", "", true},
                           {"XDG_RUNTIME_DIR", home_.Path()},
                           {"HOME", home_.Path()}};
    // Last, so that a case's own DISPLAY comes after the removal above and wins.
    nowhere.environment.insert(nowhere.environment.end(), run.environment.begin(),
                               run.environment.end());
    ProgramRun::Start("", nowhere);
}
