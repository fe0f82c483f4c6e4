// SPDX-License-Identifier: MIT
// The fixture of every test that runs the built program: the parts of the
// desktop it runs on, the program started on them, the waits while it runs
// and the checks of its end.
//
// A test composes its desktop from parts, each a value of its own kind
// (xvfb_server.h, window_manager.h, picom.h, weston.h, sway.h,
// no_display.h), as many as it needs, and starts the program as the client
// of one of them, with that part's ClientRun:
//
//   TEST_F(OnSway, ShowsThePicture)
//   {
//       ASSERT_NO_FATAL_FAILURE(StartPart(sway_));
//       if (IsSkipped())  // where sway cannot run at all
//           return;
//       ASSERT_NO_FATAL_FAILURE(Start(sway_->ClientRun()));
//       ASSERT_TRUE(WaitForPictureOn(*sway_, sway_->ScreenName(), kPictureDeadline));
//       ...
//   }
//
// A test on weston and sway together starts both the same way. The
// program in an X server of the test's own, and what a test needs to watch
// its window there, is the fixture built on this one (program_in_x_server.h).
#ifndef CORVELLASYNE_TESTS_PROGRAM_RUN_H
#define CORVELLASYNE_TESTS_PROGRAM_RUN_H

// GoogleTest before Xlib: Xlib's macros (None, Bool) would break GoogleTest's templates.
#include <gtest/gtest.h>

#include "support/capture.h"
#include "support/deadlines.h"
#include "support/desktop_process.h"
#include "support/desktop_started.h"
#include "support/needed_programs.h"
#include "support/picture_on_screen.h"
#include "support/process.h"
#include "support/start_program.h"
#include "support/wait_until.h"

#include <chrono>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class ProgramRun : public NeededPrograms
{
protected:
    // Ends the program and the desktop's parts.
    void TearDown() override;

    // Starts the program with `run`, which a part's ClientRun made, and
    // returns at once; a run before it must be over. Called again once a
    // run is over, it starts the next on the same desktop.
    void Start(const RunOptions &run);
    // A run whose standard error goes to a file of its own (Errors()), for
    // a test that holds it empty.
    static RunOptions ErrorsApart();

    // Starts a part of the desktop, or another program of the test's own
    // beside it: a `Part` made with `arguments`, into `part`, ready. It is
    // the fixture's until StopProgramAndDesktop(); the pointer is good until
    // then. Skips where the part cannot run here at all (the caller then
    // returns); fails where it did not get ready.
    template <typename Part, typename... Arguments>
    void StartPart(Part *&part, Arguments &&...arguments);
    // The same for a part started elsewhere (WaylandDesktopKind's start).
    // Part is deduced from `part` alone, so that a unique_ptr converts.
    template <typename Part>
    void AddPart(Part *&part, std::shared_ptr<std::remove_cv_t<Part>> started);
    // Ends the program, then what StartPart started, the latest first. A
    // test that runs the program on several desktops in turn calls it
    // between them.
    void StopProgramAndDesktop();

    // Asks `condition()`, `pause` apart, until it holds, while the program
    // runs: true once it held; false, with a failure that says what was
    // awaited, why the wait ended and all the program and its desktop
    // printed, if the program ended or `deadline` passed first.
    template <typename Condition>
    bool WaitWhileRunning(Condition condition, std::chrono::milliseconds deadline,
                          const std::string &what, std::chrono::milliseconds pause = kLookAgain);
    // Until the finished picture stands on `desktop`'s screen pixel for
    // pixel, as its compositor composed it (an XConnection's, weston's,
    // sway's); its top-left corner goes to (x, y) if asked. On a screen of
    // a whole `scale`, every pixel of the picture is a block of scale x scale.
    template <typename Screen>
    bool WaitForPictureOn(Screen &desktop, const std::string &screen, std::chrono::seconds deadline,
                          int *x = nullptr, int *y = nullptr, int scale = 1);

    // The program ends by itself, as a closed window ends it: status 0, no
    // signal, nothing printed. `what` names the run in a failure message.
    void ExpectCleanExit(const std::string &what = "");
    // The program ends as a failing SDL call ends it: status 1, no signal.
    // What it printed is for the test to check.
    void ExpectFailureExit(const std::string &what = "");
    // Whether the program runs, its end, and all it printed so far, on
    // standard output and standard error; then what each desktop process
    // said: for a failure message.
    std::string Printed() const;

    std::unique_ptr<ChildProcess> program_;

private:
    // Ends within the deadline, by itself, with `status`.
    void ExpectExit(int status, const std::string &what);

    // What StartPart started, in that order; its desktop processes again,
    // for Printed().
    std::vector<std::shared_ptr<void>> parts_;
    std::vector<const DesktopProcess *> desktops_;
};

template <typename Part, typename... Arguments>
void ProgramRun::StartPart(Part *&part, Arguments &&...arguments)
{
    AddPart(part, std::make_shared<Part>(std::forward<Arguments>(arguments)...));
}

template <typename Part>
void ProgramRun::AddPart(Part *&part, std::shared_ptr<std::remove_cv_t<Part>> started)
{
    parts_.push_back(started);
    if constexpr (std::is_base_of_v<DesktopProcess, Part>)
        desktops_.push_back(started.get());
    part = started.get();
    ExpectStarted(*part);
}

template <typename Condition>
bool ProgramRun::WaitWhileRunning(Condition condition, std::chrono::milliseconds deadline,
                                  const std::string &what, std::chrono::milliseconds pause)
{
    const Waited waited = WaitWhile(
        "the program", [this] { return program_->Running(); }, condition, deadline, what, pause);
    EXPECT_TRUE(waited) << waited << "; " << Printed();
    return static_cast<bool>(waited);
}

template <typename Screen>
bool ProgramRun::WaitForPictureOn(Screen &desktop, const std::string &screen,
                                  std::chrono::seconds deadline, int *x, int *y, int scale)
{
    Capture shown;
    int left = 0;
    int top = 0;
    const bool found = WaitWhileRunning(
        [&] { return desktop.GrabScreen(shown) && FindFinishedPicture(shown, left, top, scale); },
        deadline, "the finished picture on " + screen, kPacedLook);
    if (found && x != nullptr)
        *x = left;
    if (found && y != nullptr)
        *y = top;
    return found;
}

#endif
