// SPDX-License-Identifier: MIT
#include "support/no_display.h"

// Replaces the copied run's environment with the session's changes and appends the run's own after
// them, so that where changes are applied in order, the run's value wins.
RunOptions NoDisplay::ClientRun(const RunOptions &run) const
{
    RunOptions nowhere = run;
    nowhere.environment = {{"DISPLAY", "", true},
                           {"WAYLAND_DISPLAY", "", true},
                           {"XAUTHORITY", "", true},
                           {"XDG_RUNTIME_DIR", home_.Path()},
                           {"HOME", home_.Path()}};
    nowhere.environment.insert(nowhere.environment.end(), run.environment.begin(),
                               run.environment.end());
    return nowhere;
}
