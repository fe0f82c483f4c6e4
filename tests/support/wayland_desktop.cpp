// SPDX-License-Identifier: MIT
#include "support/wayland_desktop.h"

RunOptions WaylandDesktop::ClientRun(const RunOptions &run) const
{
    RunOptions client = run;
    client.streams.errors = ChildErrors::OwnFile;
    // Overwrites the environment copied from `run`. That one is appended last instead, after the
    // desktop's variables, the removed DISPLAY and the leak settings, so that its order stays
    // fixed.
    client.environment = WaylandEnvironment();
    client.environment.push_back({"DISPLAY", "", true});
    const std::vector<EnvironmentChange> leaks = LeaksNotCounted();
    client.environment.insert(client.environment.end(), leaks.begin(), leaks.end());
    client.environment.insert(client.environment.end(), run.environment.begin(),
                              run.environment.end());
    return client;
}
