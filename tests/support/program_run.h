// SPDX-License-Identifier: MIT
// One run of the built program and what a test needs around it, whatever
// the program runs on: the start, the parts of the desktop it runs on (a
// window manager, a compositor, weston, sway, a server) and the checks of
// its end. The layers on it say where the program runs:
// ProgramInXServer (an Xvfb of the test's own, program_in_x_server.h) and
// on it ProgramInWeston (program_in_weston.h), ProgramOnSway
// (program_on_sway.h) and ProgramWithoutDisplay
// (program_without_display.h); each starts the program with its own
// Start(run), which returns at once.
//
// Start(display, run) starts it as StartProgram does (start_program.h),
// with what else a run needs in RunOptions: arguments, a wrapper
// (valgrind), more environment, a preloaded library, where standard error
// goes. It never waits for anything. Called again once a run is over, it
// starts the next on the same desktop.
#ifndef CORVELLASYNE_TESTS_PROGRAM_RUN_H
#define CORVELLASYNE_TESTS_PROGRAM_RUN_H

// GoogleTest before Xlib: Xlib's macros (None, Bool) would break GoogleTest's templates.
#include <gtest/gtest.h>

#include "support/capture.h"
#include "support/deadlines.h"
#include "support/needed_programs.h"
#include "support/process.h"
#include "support/start_program.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class ProgramRun : public NeededPrograms
{
protected:
    // Ends the program and the desktop's parts.
    void TearDown() override;

    // Starts the program with DISPLAY set to `display`; a run before it
    // must be over.
    void Start(const std::string &display, const RunOptions &run);
    // A run whose standard error goes to a file of its own (Errors()), for
    // a test that holds it empty.
    static RunOptions ErrorsApart();
    // Starts a part of the desktop the program runs on, or another program
    // of the test's own beside it: a `Part` made with `arguments`. It is the
    // fixture's until StopProgramAndDesktop(); the pointer is good until then.
    template <typename Part, typename... Arguments> Part *StartPart(Arguments &&...arguments);
    // Ends the program, then what StartPart started, the latest first. A
    // test that runs the program on several desktops in turn calls it
    // between them.
    void StopProgramAndDesktop();

    // Grabs a screen with `grab` until the finished picture stands on it
    // pixel for pixel, as a compositor composed it; its top-left corner goes
    // to (x, y) if asked. On a screen of a whole `scale`, every pixel of the
    // picture is a block of scale x scale. `screen` names it in a failure.
    bool WaitForPictureOn(const std::function<bool(Capture &)> &grab, const std::string &screen,
                          std::chrono::seconds deadline, int *x = nullptr, int *y = nullptr,
                          int scale = 1);

    // The program ends by itself, as a closed window ends it: status 0, no
    // signal, nothing printed. `what` names the run in a failure message.
    void ExpectCleanExit(const std::string &what = "");
    // The program ends as a failing SDL call ends it: status 1, no signal.
    // What it printed is for the test to check.
    void ExpectFailureExit(const std::string &what = "");
    // All the program printed so far, on standard output and on standard
    // error, for a failure message.
    std::string Printed() const;

    std::unique_ptr<ChildProcess> program_;

private:
    // Ends within the deadline, by itself, with `status`.
    void ExpectExit(int status, const std::string &what);

    // What StartPart started, in that order.
    std::vector<std::shared_ptr<void>> parts_;
};

template <typename Part, typename... Arguments>
Part *ProgramRun::StartPart(Arguments &&...arguments)
{
    const std::shared_ptr<Part> part =
        std::make_shared<Part>(std::forward<Arguments>(arguments)...);
    parts_.push_back(part);
    return part.get();
}

#endif
