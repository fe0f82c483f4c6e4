// SPDX-License-Identifier: MIT
// One run of the built program in an X server of the test's own, and what a
// test needs to watch it: its window, its frames, its end.
//
// A window test starts the program with one call and checks its end with
// one more; what lies between looks at the window or acts on it:
//
//   using MyWindow = ProgramInXServer;
//
//   TEST_F(MyWindow, ShowsThePictureAndEndsWhenClosed)
//   {
//       ASSERT_NO_FATAL_FAILURE(Start());  // Xvfb, the program, its window in window_
//       ASSERT_TRUE(WaitForFinishedPicture());
//       x_->SendDeleteWindow(window_);
//       ExpectCleanExit("after the close request:");
//   }
//
// Start(run) starts it as StartProgram does (start_program.h), with what
// else a run needs in RunOptions: arguments, a wrapper (valgrind), more
// environment, a preloaded library, where standard error goes, and whether
// to wait for the window. Called again once a run
// is over, it starts the next in the same server. A test that puts
// something between the server and the program (a window manager) calls
// StartServer() first, then StartOnServer() for each part of that desktop.
// A fixture whose tests need more programs than Xvfb
// names them with Needs() in its constructor: where one is not installed,
// its tests are skipped.
#ifndef CORVELLASYNE_TESTS_PROGRAM_IN_X_SERVER_H
#define CORVELLASYNE_TESTS_PROGRAM_IN_X_SERVER_H

// GoogleTest before Xlib: Xlib's macros (None, Bool) would break GoogleTest's templates.
#include <gtest/gtest.h>

#include "support/deadlines.h"
#include "support/finished_picture.h"
#include "support/frame_progress.h"
#include "support/process.h"
#include "support/program_passes.h"
#include "support/program_under_test.h"
#include "support/program_window.h"
#include "support/start_program.h"
#include "support/watch.h"
#include "support/x_connection.h"
#include "support/xvfb_server.h"

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class ProgramInXServer : public ::testing::Test
{
protected:
    // Each frame WaitForPasses captures, with the passes it shows.
    using FrameSeen = std::function<void(const Capture &frame, int passes)>;

    // Skips the test, saying what is missing, unless Xvfb and every program
    // the fixture Needs() can be started here: CTest then counts it as
    // skipped, not failed (a build with CORVELLASYNE_REQUIRE_ALL_TESTS fails it).
    void SetUp() override;
    void TearDown() override;
    // The programs a fixture's tests start besides Xvfb and the program
    // under test (a desktop, a tool); its constructor names them.
    void Needs(std::initializer_list<PackagedProgram> programs);

    // Starts the program (after the server, if StartServer has not), and
    // finds its window unless `run` says not to. A run before it must be over.
    void Start(const RunOptions &run = RunOptions());
    // A run whose standard error goes to a file of its own (Errors()), for
    // a test that holds it empty.
    static RunOptions ErrorsApart();
    // The same without waiting for the window (the window manager may keep
    // it hidden, or come later); Xlib's message goes to Errors() if an X
    // error ends the program.
    static RunOptions WithoutWaitingForTheWindow();
    // Xvfb and the test's connection to it, alone; `serverArguments` go to Xvfb.
    void StartServer(const std::vector<std::string> &serverArguments = {});
    // Starts a part of the desktop the program runs on (a window manager, a
    // compositor, weston, sway) or another client of the test's own on the
    // server: a `Part` made with the server's display and `arguments`, or
    // with `arguments` alone where it needs no X server (sway). It is the
    // fixture's until StopProgramAndDesktop(); the pointer is good until
    // then.
    template <typename Part, typename... Arguments> Part *StartOnServer(Arguments &&...arguments);
    // Ends the program, then what StartOnServer started, the latest first.
    // TearDown does so before it ends the test's connection and the server;
    // a test that runs the program on several desktops in turn calls it
    // between them.
    void StopProgramAndDesktop();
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
    // The same on another screen, which `grab` reads (sway's); `screen`
    // names it in a failure.
    bool WaitForPictureOn(const std::function<bool(Capture &)> &grab, const std::string &screen,
                          std::chrono::seconds deadline, int *x = nullptr, int *y = nullptr,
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
    // The program ends by itself, as a closed window ends it: status 0, no
    // signal, nothing printed. `what` names the run in a failure message.
    void ExpectCleanExit(const std::string &what = "");
    // The program ends as a failing SDL call ends it: status 1, no signal.
    // What it printed is for the test to check.
    void ExpectFailureExit(const std::string &what = "");
    // All the program printed so far, on standard output and on standard
    // error, for a failure message.
    std::string Printed() const;

    std::unique_ptr<XvfbServer> server_;
    std::unique_ptr<XConnection> x_;
    std::unique_ptr<ChildProcess> program_;
    Window window_ = None;

private:
    // Ends within the deadline, by itself, with `status`.
    void ExpectExit(int status, const std::string &what);

    std::vector<PackagedProgram> needed_ = {XvfbServer::kProgram};
    // What StartOnServer started, in that order.
    std::vector<std::shared_ptr<void>> onServer_;
};

template <typename Part, typename... Arguments>
Part *ProgramInXServer::StartOnServer(Arguments &&...arguments)
{
    std::shared_ptr<Part> part;
    if constexpr (std::is_constructible_v<Part, const std::string &, Arguments...>)
        part = std::make_shared<Part>(server_->Display(), std::forward<Arguments>(arguments)...);
    else
        part = std::make_shared<Part>(std::forward<Arguments>(arguments)...);
    onServer_.push_back(part);
    return part.get();
}

template <typename Accept>
bool ProgramInXServer::WaitForFrame(std::chrono::milliseconds deadline,
                                    std::chrono::milliseconds pause, Capture &frame, Accept accept)
{
    return WatchWindow(*x_, *program_, window_, deadline, pause, frame, accept);
}

#endif
