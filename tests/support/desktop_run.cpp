// SPDX-License-Identifier: MIT
// The program's runs on weston and on sway (desktop.h), apart from the rest
// of the desktops: they start the program under test, which a tool that
// starts a desktop alone (desktop_server) does not link, and a library's
// object is linked only where one of its functions is called.
#include "support/desktop.h"

#include "support/program_under_test.h"

namespace {

// Standard error apart, no X display.
RunOptions WaylandRun(const std::vector<EnvironmentChange> &wayland)
{
    RunOptions run;
    run.streams.errors = ChildErrors::OwnFile;
    run.environment = wayland;
    run.environment.push_back({"DISPLAY", "", true});
    const std::vector<EnvironmentChange> leaks = LeaksNotCounted();
    run.environment.insert(run.environment.end(), leaks.begin(), leaks.end());
    return run;
}

}  // namespace

RunOptions Weston::ProgramRun() const
{
    return WaylandRun(WaylandEnvironment());
}

RunOptions Sway::ProgramRun() const
{
    RunOptions run = WaylandRun(WaylandEnvironment());
    run.wrapper = asItsUser_;
    run.program = ReachableCopy(ProgramUnderTest());
    return run;
}
