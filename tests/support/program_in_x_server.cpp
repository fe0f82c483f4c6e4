// SPDX-License-Identifier: MIT
#include "support/program_in_x_server.h"

#include "support/colour.h"
#include "support/known_pixels.h"
#include "support/picture_on_screen.h"
#include "support/x_tools.h"

#include <algorithm>
#include <filesystem>
#include <thread>

// Runs the program as a client of a private Xvfb and judges it by captured frames of its window.
// StartServer() fills server_ and x_, the program starts on that display, and WaitForWindow() or
// WaitForManagedWindow() puts its window in window_, which the captures then read. The waits for
// passes, the finished picture and a repaint share WaitForFrame() and differ in what they accept.
// A failed ASSERT_ leaves only its own function, so callers wrap such steps in
// ASSERT_NO_FATAL_FAILURE.
ProgramInXServer::ProgramInXServer()
{
    Needs({XvfbServer::kProgram});
}

void ProgramInXServer::TearDown()
{
    // The program first, then the desktop it ran on, then our connection,
    // then the server they all share.
    ProgramRun::TearDown();
    x_.reset();
    server_.reset();
}

void ProgramInXServer::StartServer(const std::vector<std::string> &serverArguments)
{
    server_ = std::make_unique<XvfbServer>(serverArguments);
    // Checked before connecting, so that a server that did not start is reported as such and not
    // as a failed connection.
    ASSERT_NO_FATAL_FAILURE(ExpectStarted(*server_));
    x_ = std::make_unique<XConnection>(server_->Display());
    ASSERT_TRUE(x_->Connected()) << "cannot reach Xvfb at " << server_->Display();
}

void ProgramInXServer::StartAndFindWindow(const RunOptions &run)
{
    // A test that has called StartServer() itself, perhaps to put a window manager on it, keeps
    // that server.
    if (server_ == nullptr) {
        ASSERT_NO_FATAL_FAILURE(StartServer());
    }
    ASSERT_NO_FATAL_FAILURE(Start(server_->ClientRun(run)));
    ASSERT_TRUE(WaitForWindow()) << "no 640 x 480 window titled Corvellasyne";
}

bool ProgramInXServer::WaitForWindow(std::chrono::milliseconds deadline)
{
    using Clock = std::chrono::steady_clock;
    constexpr auto kSettle = std::chrono::milliseconds(100);
    Window found = None;
    Clock::time_point since;
    const bool settled = WaitWhileRunning(
        [&] {
            const Window now = x_->FindProgramWindow();
            // Any change restarts the settling time, a window that vanishes (None) included. If
            // one window appears at 0 ms and another replaces it at 60 ms, the wait can end at 160
            // ms at the earliest, with the second.
            if (now != found) {
                found = now;
                since = Clock::now();
            }
            return found != None && Clock::now() - since >= kSettle;
        },
        deadline, "the program's window");
    // After a failed wait window_ is None, not a window that was seen but never settled.
    window_ = settled ? found : None;
    return settled;
}

void ProgramInXServer::NeedsWindowManager(WindowManagerKind manager)
{
    Needs({WindowManager::ProgramOf(manager), kWmctrl});
}

// The rule can match by title or by file name: a program at /usr/bin/corvellasyne gives
// "corvellasyne".
void ProgramInXServer::StartWindowManager(WindowManagerKind manager, WindowRule rule)
{
    // SDL names the window's WM_CLASS after the program's file.
    const RuledWindow ruled{kWindowTitle,
                            std::filesystem::path(ProgramUnderTest()).filename().string()};
    StartPart(windowManager_, server_->Display(), manager, rule, ruled);
}

// StartWindowManager() must come first: the failure message reads windowManager_, which is null
// until then.
void ProgramInXServer::StartAndFindFramedWindow(const RunOptions &run)
{
    ASSERT_NO_FATAL_FAILURE(StartAndFindWindow(run));
    ASSERT_TRUE(x_->InFrame(window_))
        << windowManager_->Name() << " left the window without a frame; " << Printed();
}

void ProgramInXServer::WaitForManagedWindow()
{
    ASSERT_TRUE(WaitWhileRunning(
        [&] {
            // Written on each look, so window_ is None if the wait fails.
            window_ = x_->FindManagedWindow(kWindowTitle);
            return window_ != None;
        },
        kWindowDeadline, "the window manager to take the window"));
}

void ProgramInXServer::ExpectFramedPictureAndCleanClose(const std::string &what)
{
    ASSERT_TRUE(WaitForWindow()) << what << " the window was never shown";
    // A missing frame is recorded without ending the check, so the picture and the close are still
    // tested.
    EXPECT_TRUE(WaitWhileRunning([&] { return x_->InFrame(window_); }, kWindowDeadline,
                                 "the window manager to frame the window"))
        << what;
    ASSERT_NO_FATAL_FAILURE(ExpectFinishedPicture()) << what;
    ASSERT_TRUE(RunTool("wmctrl", {"-c", kWindowTitle})) << what;
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExit(what + " after the close request:"));
    EXPECT_EQ(program_->Errors(), "") << what << " on standard error";
}

int ProgramInXServer::WaitForPasses(int least, const FrameSeen &seen)
{
    // Stays -1 if no frame could be captured at all, which keeps it apart from a frame that shows
    // 0 passes.
    int passes = -1;
    Capture frame;
    // The result is not needed here: callers compare the returned count with `least`, and
    // WaitWhileRunning has already recorded a failure.
    WaitForFrame(kPictureDeadline, kNoPause, frame, [&](const Capture &shown) {
        passes = PassesShown(shown);
        if (seen)
            seen(shown, passes);
        return passes >= least;
    });
    return passes;
}

void ProgramInXServer::WaitUntilRefining(int least, int &passes)
{
    passes = WaitForPasses(least);
    ASSERT_GE(passes, least) << "the refinement never got to pass " << least
                             << "; the last frame showed " << passes;
    // Passes may go by between two captures. With `least` 10, a frame of 12 is accepted, but one
    // of 64 means that the refinement finished unseen.
    ASSERT_LT(passes, kPassCount) << "the refinement was over before the test could act";
}

bool ProgramInXServer::WaitForFinishedPicture()
{
    return WaitForPasses(kPassCount) == kPassCount;
}

bool ProgramInXServer::WaitUntilWaiting()
{
    // The last pass is shown a turn before the refinement looks at the queue
    // for the last time: a close request then still ends the refinement.
    constexpr int kTurns = 20;
    if (!WaitForFinishedPicture())
        return false;
    // 20 turns of 50 ms, one second in all.
    std::this_thread::sleep_for(kTurns * kTurn);
    return program_->Running();
}

bool ProgramInXServer::WaitForEverySubGrid(std::chrono::seconds deadline)
{
    // Paced, so that the capturing leaves the CPU to a program under valgrind.
    Capture frame;
    return WaitForFrame(deadline, kPacedLook, frame, ShowsEverySubGrid);
}

int ProgramInXServer::MostPassesUntilTheEnd(int passes, std::chrono::seconds deadline)
{
    Capture frame;
    // WaitUntil rather than WaitWhileRunning, because here the program's end is the awaited result
    // and not a failure. The condition holds for nothing else, and each frame on the way can only
    // raise the maximum.
    WaitUntil(
        [&] {
            if (!program_->Running())
                return true;
            if (NextFrame(*x_, window_, frame))
                passes = std::max(passes, PassesShown(frame));
            return false;
        },
        deadline, "the end of the program", kNoPause);
    return passes;
}

bool ProgramInXServer::WaitForPictureRestored(Capture &last)
{
    // An empty FirstDifference() means that the frame matches the finished picture.
    return WaitForFrame(kRepaintDeadline, kLookAgain, last,
                        [](const Capture &frame) { return FirstDifference(frame).empty(); });
}

bool ProgramInXServer::WaitForPictureOnScreen(std::chrono::seconds deadline, int *x, int *y,
                                              int scale)
{
    return WaitForPictureOn(*x_, "the screen", deadline, x, y, scale);
}

bool ProgramInXServer::RunTool(const std::string &tool, const std::vector<std::string> &arguments)
{
    std::string output;
    // The tool finds the test's own server through DISPLAY; its output is kept for the failure
    // message.
    const int status =
        RunToEnd(tool, arguments, {{"DISPLAY", server_->Display()}}, kWindowDeadline, &output);
    EXPECT_EQ(status, 0) << tool << " failed:\n" << output;
    return status == 0;
}

void ProgramInXServer::CoverTheWindowForAMoment()
{
    const Window cover = x_->MapCoveringWindow(0, 0, XvfbServer::kWidth, XvfbServer::kHeight);
    std::this_thread::sleep_for(kCovered);
    x_->DestroyWindow(cover);
}

void ProgramInXServer::ExpectFinishedPicture()
{
    // The watch keeps the last frame itself: no copy of each on the way.
    Capture last;
    ASSERT_TRUE(WaitForFrame(kPictureDeadline, kNoPause, last,
                             [](const Capture &shown) { return PassesShown(shown) == kPassCount; }))
        << "the finished picture never appeared; " << FirstDifference(last);
    // EXPECT, not ASSERT, so that one run reports every wrong pixel.
    for (const KnownPixel &known : KnownPixels())
        EXPECT_EQ(last.ColourAt(known.x, known.y), known.colour)
            << "pixel (" << known.x << ", " << known.y << "): " << known.why;
}
