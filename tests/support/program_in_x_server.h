// SPDX-License-Identifier: MIT
// The program run in an X server of the test's own (program_run.h), and
// what a test needs to watch it there: its window, its frames, its end.
//
// A window test starts the program with one call and checks its end with
// one more; what lies between looks at the window or acts on it:
//
//   using MyWindow = ProgramInXServer;
//
//   TEST_F(MyWindow, ShowsThePictureAndEndsWhenClosed)
//   {
//       ASSERT_NO_FATAL_FAILURE(StartAndFindWindow());  // Xvfb, the program, window_
//       ASSERT_TRUE(WaitForFinishedPicture());
//       x_->SendDeleteWindow(window_);
//       ExpectCleanExit("after the close request:");
//   }
//
// Start(run) starts the program in the server and returns at once, for a
// run that may end before it has a window, or whose window a window
// manager keeps hidden; StartAndFindWindow(run) returns once the window is
// found. A test that puts something between the server and the program (a
// window manager) calls StartServer() first, then StartOnServer() for each
// part of that desktop.
#ifndef CORVELLASYNE_TESTS_PROGRAM_IN_X_SERVER_H
#define CORVELLASYNE_TESTS_PROGRAM_IN_X_SERVER_H

// GoogleTest before Xlib: Xlib's macros (None, Bool) would break GoogleTest's templates.
#include <gtest/gtest.h>

#include "support/deadlines.h"
#include "support/finished_picture.h"
#include "support/frame_progress.h"
#include "support/program_passes.h"
#include "support/program_run.h"
#include "support/program_under_test.h"
#include "support/program_window.h"
#include "support/watch.h"
#include "support/x_connection.h"
#include "support/xvfb_server.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class ProgramInXServer : public ProgramRun
{
protected:
    // Each frame WaitForPasses captures, with the passes it shows.
    using FrameSeen = std::function<void(const Capture &frame, int passes)>;

    ProgramInXServer();
    // Ends the program and its desktop, then the test's connection and the server.
    void TearDown() override;

    // Starts the program (after the server, if StartServer has not) and
    // returns at once. A run before it must be over.
    void Start(const RunOptions &run = RunOptions());
    // The same, then finds its window and keeps it in window_.
    void StartAndFindWindow(const RunOptions &run = RunOptions());
    // Xvfb and the test's connection to it, alone; `serverArguments` go to Xvfb.
    void StartServer(const std::vector<std::string> &serverArguments = {});
    // Starts a part of the desktop on the server (a window manager, a
    // compositor, weston, sway) or another client of the test's own there,
    // as StartPart does: a `Part` made with the server's display and
    // `arguments`, or with `arguments` alone where it needs no X server (sway).
    template <typename Part, typename... Arguments> Part *StartOnServer(Arguments &&...arguments);
    // Waits until the program's window is shown, and keeps it in window_;
    // false at once if the program has ended.
    bool WaitForWindow(std::chrono::milliseconds deadline = kWindowDeadline);

    // Captures, `pause` apart, until `accept(frame)` holds, the deadline
    // passes or the program ends (WatchWindow); `frame` keeps the last one.
    template <typename Accept>
    bool WaitForFrame(std::chrono::milliseconds deadline, std::chrono::milliseconds pause,
                      Capture &frame, Accept accept);
    // Captures every frame until one shows at least `least` passes; each
    // on the way goes to `seen`. The passes the last frame showed: fewer
    // than `least` (or -1, not a number of passes) if it never got there.
    int WaitForPasses(int least, const FrameSeen &seen = nullptr);
    // Waits for a frame that shows at least `least` passes and not yet all:
    // the refinement is under way. `passes` is what that frame shows.
    void WaitUntilRefining(int least, int &passes);
    // Until a frame shows all the passes: the finished picture, pixel for pixel.
    bool WaitForFinishedPicture();
    // The finished picture, then a few turns more: the refinement's last
    // look at the queue is over and the program waits for the close request.
    // False if it never got there or has ended.
    bool WaitUntilWaiting();
    // Captures, paced, until every sub-grid shows at least one drawn point,
    // without looking at the colours: the refinement is over.
    bool WaitForEverySubGrid(std::chrono::seconds deadline);
    // Watches until the program has gone, at most `deadline`; the most
    // passes any frame showed, or `passes` if more.
    int MostPassesUntilTheEnd(int passes, std::chrono::seconds deadline = kExitDeadline);
    // Captures until the window shows the finished picture again after
    // something hid it; `last` keeps the last frame.
    bool WaitForPictureRestored(Capture &last);
    // Grabs the X server's whole screen until the finished picture stands
    // on it pixel for pixel, as a compositor or weston composed it; its
    // top-left corner goes to (x, y) if asked. On a screen of a whole
    // `scale`, every pixel of the picture is a block of scale x scale.
    bool WaitForPictureOnScreen(std::chrono::seconds deadline, int *x = nullptr, int *y = nullptr,
                                int scale = 1);

    // Runs an X tool (wmctrl, xdotool) on the server to its end, as a
    // user's scripts and taskbars do; false, with a failure saying what it
    // printed, if it failed.
    bool RunTool(const std::string &tool, const std::vector<std::string> &arguments);

    // Covers the whole screen with another window for a moment, then takes
    // it away: the program must draw its picture again.
    void CoverTheWindowForAMoment();

    // The window comes to show the finished picture in every pixel, and each
    // pixel known without the pass (KnownPixels()) has its colour there.
    void ExpectFinishedPicture();

    std::unique_ptr<XvfbServer> server_;
    std::unique_ptr<XConnection> x_;
    Window window_ = None;
};

template <typename Part, typename... Arguments>
Part *ProgramInXServer::StartOnServer(Arguments &&...arguments)
{
    if constexpr (std::is_constructible_v<Part, const std::string &, Arguments...>)
        return StartPart<Part>(server_->Display(), std::forward<Arguments>(arguments)...);
    else
        return StartPart<Part>(std::forward<Arguments>(arguments)...);
}

template <typename Accept>
bool ProgramInXServer::WaitForFrame(std::chrono::milliseconds deadline,
                                    std::chrono::milliseconds pause, Capture &frame, Accept accept)
{
    return WatchWindow(*x_, *program_, window_, deadline, pause, frame, accept);
}

#endif
