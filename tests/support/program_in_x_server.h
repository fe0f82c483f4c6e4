// SPDX-License-Identifier: MIT
// One run of the built program in an X server of the test's own, and what a
// test needs to watch it: its window, its frames, its end.
#ifndef CORVELLASYNE_TESTS_PROGRAM_IN_X_SERVER_H
#define CORVELLASYNE_TESTS_PROGRAM_IN_X_SERVER_H

// GoogleTest before Xlib: Xlib's macros (None, Bool) would break GoogleTest's templates.
#include <gtest/gtest.h>

#include "support/deadlines.h"
#include "support/picture.h"
#include "support/process.h"
#include "support/program_under_test.h"
#include "support/watch.h"
#include "support/xsession.h"
#include "support/xvfb_server.h"

#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class ProgramInXServer : public ::testing::Test
{
protected:
    // Skips the test, saying what is missing, unless Xvfb and every program
    // the fixture Needs() can be started here: CTest then counts it as
    // skipped, not failed (a build with CORVELLASYNE_REQUIRE_ALL_TESTS fails it).
    void SetUp() override;
    void TearDown() override;
    // The programs a fixture's tests start besides Xvfb and the program
    // under test (a desktop, a tool); its constructor names them.
    void Needs(std::initializer_list<PackagedProgram> programs);

    // Starts Xvfb and the program in it, and finds the program's window.
    // `wrapper`, if given, is a command the program runs under (valgrind).
    void Launch(const std::vector<std::string> &arguments = {},
                const std::vector<std::string> &wrapper = {});
    // Starts the program again in the same X server, once the last run is over.
    void Relaunch();
    // Captures until every sub-grid shows at least one drawn point, without
    // looking at the colours: the refinement is over.
    bool WaitForEverySubGrid(std::chrono::seconds deadline);
    // Captures frames until one shows all 64 passes; every frame on the way
    // is handed to `seen` with the number of passes it shows.
    template <typename Seen> bool WaitForFinishedPicture(Seen seen);
    bool WaitForFinishedPicture();
    // The finished picture, then a few turns more: the refinement's last
    // look at the queue is over and the program waits for the close request.
    // False if it never got there or has ended.
    bool WaitUntilWaiting();
    // Captures until a frame shows at least `least` passes; `passes` is what it shows.
    bool WaitForPasses(int least, int &passes);
    // Watches until the program has gone, at most `deadline`; the most
    // passes any frame showed, or `passes` if more.
    int MostPassesUntilTheEnd(int passes, std::chrono::seconds deadline = kExitDeadline);
    // Captures until the frame matches the finished picture exactly.
    bool WaitForPictureRestored(Capture &last);
    // Grabs the X server's whole screen until the finished picture stands
    // on it pixel for pixel, as a compositor or weston composed it; its
    // top-left corner goes to (x, y) if asked.
    bool WaitForPictureOnScreen(std::chrono::seconds deadline, int *x = nullptr, int *y = nullptr);
    // The window comes to show the finished picture in every pixel, and each
    // pixel known without the pass (KnownPixels()) has its colour there.
    void ExpectFinishedPicture();
    // The program ends by itself, as a closed window ends it: status 0, no
    // signal, nothing printed. `what` names the run in a failure message.
    void ExpectCleanExit(const std::string &what = "");
    // The program ends as a failing SDL call ends it: status 1, no signal.
    // What it printed is for the test to check.
    void ExpectFailureExit(const std::string &what = "");
    // Ends within the deadline, by itself, with `status`.
    void ExpectExit(int status, const std::string &what);

    void Start(const std::vector<std::string> &arguments, const std::vector<std::string> &wrapper);
    // Launch in two steps, for a run that may end before it has a window:
    // the X server and the test's connection to it, then the program alone.
    void StartServer();
    void StartProgram(const std::vector<std::string> &arguments,
                      const std::vector<std::string> &wrapper);
    // Captures, `pause` apart, until `accept(frame)` holds (WatchWindow).
    template <typename Accept>
    bool WaitForFrame(std::chrono::seconds deadline, std::chrono::milliseconds pause,
                      Capture &frame, Accept accept);

    // What the program is started with besides the display: more variables,
    // a library preloaded ahead of it, other standard streams.
    std::vector<EnvironmentChange> environment_;
    std::string preload_;
    ChildStreams streams_;

    std::unique_ptr<XvfbServer> server_;
    std::unique_ptr<XSession> x_;
    std::unique_ptr<ChildProcess> program_;
    Window window_ = None;

private:
    std::vector<PackagedProgram> needed_ = {XvfbServer::kProgram};
};

template <typename Accept>
bool ProgramInXServer::WaitForFrame(std::chrono::seconds deadline, std::chrono::milliseconds pause,
                                    Capture &frame, Accept accept)
{
    return WatchWindow(*x_, *program_, window_, deadline, pause, frame, accept);
}

template <typename Seen> bool ProgramInXServer::WaitForFinishedPicture(Seen seen)
{
    // No pause: the fill-order test wants as many frames as it can get.
    Capture frame;
    return WaitForFrame(kPictureDeadline, std::chrono::milliseconds(0), frame,
                        [&](const Capture &shown) {
                            const int passes = PassesShown(shown);
                            seen(shown, passes);
                            return passes == 64;
                        });
}

#endif
