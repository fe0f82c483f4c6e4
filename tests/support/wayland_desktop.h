// SPDX-License-Identifier: MIT
// What every Wayland compositor of the tests' own offers the test (weston.h,
// sway.h): the run of the program as its client, and its screen read back.
// A test that loses, or chooses between, Wayland desktops holds one of these;
// a new desktop is one more class of this kind.
#ifndef CORVELLASYNE_TESTS_WAYLAND_DESKTOP_H
#define CORVELLASYNE_TESTS_WAYLAND_DESKTOP_H

#include "support/capture.h"
#include "support/desktop_process.h"
#include "support/process.h"
#include "support/start_program.h"

#include <memory>
#include <string>
#include <vector>

class WaylandDesktop : public DesktopProcess
{
public:
    // Virtual: a table's row starts one (WaylandDesktopKind), which is
    // then ended as a WaylandDesktop.
    virtual ~WaylandDesktop() = default;
    WaylandDesktop(const WaylandDesktop &) = delete;
    WaylandDesktop &operator=(const WaylandDesktop &) = delete;

    // What a Wayland client of it needs: XDG_RUNTIME_DIR, WAYLAND_DISPLAY and
    // whatever else the compositor asks.
    virtual std::vector<EnvironmentChange> WaylandEnvironment() const = 0;
    // `run` as its Wayland client: that environment, no X display and, in a
    // sanitized build, its leaks not counted (start_program.h:
    // LeaksNotCounted), for libdecor's title bar, unloaded before the count,
    // keeps its own leaks to the end; then `run`'s own environment, and
    // standard error apart.
    virtual RunOptions ClientRun(const RunOptions &run = RunOptions()) const;
    // Its whole screen, as it composed it; false if it could not be read.
    virtual bool GrabScreen(Capture &shown) const = 0;
    // "weston's screen", for a failure message.
    std::string ScreenName() const { return Name() + "'s screen"; }

protected:
    using DesktopProcess::DesktopProcess;
};

// A kind of Wayland desktop, as a row of a test's table names it (weston.h,
// sway.h each have theirs): the programs it needs installed, and one
// started as the tests start it, beside the test's X server (weston: on it).
struct WaylandDesktopKind {
    std::vector<PackagedProgram> programs;
    std::unique_ptr<WaylandDesktop> (*start)(const std::string &xDisplay);
};

#endif
