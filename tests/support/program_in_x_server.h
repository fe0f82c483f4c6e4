// SPDX-License-Identifier: MIT
// The program run in an X server of the test's own (program_run.h), and
// what a test needs to watch it there: its window, its frames, its end,
// and the window manager it may run under.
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
// A test that puts parts between the server and the program (a window
// manager, picom, weston) calls StartServer() first, then StartPart() for
// each with the server's display, then the program: StartAndFindWindow(run),
// or Start(server_->ClientRun(run)) for a run that may end before it has a
// window, or whose window a window manager keeps hidden.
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
#include "support/window_manager.h"
#include "support/x_connection.h"
#include "support/xvfb_server.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ProgramInXServer : public ProgramRun
{
protected:
    // Each frame WaitForPasses captures, with the passes it shows.
    using FrameSeen = std::function<void(const Capture &frame, int passes)>;

    ProgramInXServer();
    // Ends the program and its desktop, then the test's connection and the server.
    void TearDown() override;

    // Xvfb and the test's connection to it; `serverArguments` go to Xvfb.
    void StartServer(const std::vector<std::string> &serverArguments = {});
    // Starts the program in the server (after the server, if StartServer
    // has not), finds its window and keeps it in window_.
    void StartAndFindWindow(const RunOptions &run = RunOptions());
    // Until the program's window is shown and has stayed the same window for
    // a moment (a renderer may replace the first window it was given), in
    // window_; false, failed, if the program ended first.
    bool WaitForWindow(std::chrono::milliseconds deadline = kWindowDeadline);

    // For a fixture's constructor: what a test under `manager` needs
    // installed, the window manager and wmctrl, which closes the window.
    void NeedsWindowManager(WindowManagerKind manager);
    // Starts `manager` on the server, with the user's rule for the
    // program's window if asked, in windowManager_; it is ready.
    void StartWindowManager(WindowManagerKind manager, WindowRule rule = WindowRule::NoRule);
    // The program, under the window manager started before it, and its
    // window, framed.
    void StartAndFindFramedWindow(const RunOptions &run = RunOptions());
    // Until the window manager has taken the program's window (WM_STATE), in window_.
    void WaitForManagedWindow();
    // The shown window, framed, with the finished picture pixel for pixel;
    // then the close ends the program with status 0.
    void ExpectFramedPictureAndCleanClose(const std::string &what);

    // Captures, `pause` apart, until `accept(frame)` holds, while the
    // program runs (WaitWhileRunning); `frame` keeps the last one.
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
    // The finished picture on the X server's whole screen (WaitForPictureOn).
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
    // StartWindowManager's, the fixture's (StartPart); null before it.
    WindowManager *windowManager_ = nullptr;
};

template <typename Accept>
bool ProgramInXServer::WaitForFrame(std::chrono::milliseconds deadline,
                                    std::chrono::milliseconds pause, Capture &frame, Accept accept)
{
    return WaitWhileRunning([&] { return NextFrame(*x_, window_, frame) && accept(frame); },
                            deadline, "a frame of the program's window", pause);
}

#endif
