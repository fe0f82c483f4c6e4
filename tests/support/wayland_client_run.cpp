// SPDX-License-Identifier: MIT
#include "support/wayland_client_run.h"

RunOptions WaylandClientRun(const std::vector<EnvironmentChange> &compositor)
{
    RunOptions run;
    run.streams.errors = ChildErrors::OwnFile;
    run.environment = compositor;
    run.environment.push_back({"DISPLAY", "", true});
    // Kept in a named vector because both iterators of the insert below must come from one vector;
    // the additions follow the compositor's own entries.
    const std::vector<EnvironmentChange> leaks = LeaksNotCounted();
    run.environment.insert(run.environment.end(), leaks.begin(), leaks.end());
    return run;
}
