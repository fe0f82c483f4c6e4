// SPDX-License-Identifier: MIT
// The picture on a desktop that picom composes: covered, moved, minimised and restored.
// program_in_x_server.h brings GoogleTest in before Xlib, whose macros would break it.
#include "support/program_in_x_server.h"

#include "support/picom.h"
#include "support/x_tools.h"

#include <chrono>
#include <string>
#include <thread>

namespace {

using std::chrono::milliseconds;

// Under openbox, with picom composing the screen.
class CompositedWindow : public ProgramInXServer
{
protected:
    CompositedWindow()
    {
        NeedsWindowManager(WindowManagerKind::Openbox);
        Needs({Picom::kProgram, kXdotool});
    }

    // The fixture's (StartPart).
    Picom *picom_ = nullptr;
};

// What a user does to a window on a composited desktop, each step followed
// by the picture, pixel for pixel.
TEST_F(CompositedWindow, PictureStaysThroughCoverMoveAndMinimise)
{
    // As long as the cover stays: long enough for picom to compose each step.
    constexpr milliseconds kStep = kCovered;
    ASSERT_NO_FATAL_FAILURE(StartServer());
    ASSERT_NO_FATAL_FAILURE(StartWindowManager(WindowManagerKind::Openbox));
    ASSERT_NO_FATAL_FAILURE(StartPart(picom_, server_->Display()));
    ASSERT_NO_FATAL_FAILURE(StartAndFindFramedWindow());
    ASSERT_TRUE(WaitForFinishedPicture());
    Capture last;

    CoverTheWindowForAMoment();
    EXPECT_TRUE(WaitForPictureRestored(last))
        << "after another window covered it: " << FirstDifference(last);
    EXPECT_TRUE(WaitForPictureOnScreen(kRepaintDeadline))
        << "the screen lacks it after another window covered it";

    ASSERT_TRUE(
        RunTool("wmctrl", {"-r", kWindowTitle, "-e", "0,700,100,-1,-1"}));  // half off-screen
    std::this_thread::sleep_for(kStep);
    ASSERT_TRUE(RunTool("wmctrl", {"-r", kWindowTitle, "-e", "0,100,100,-1,-1"}));
    EXPECT_TRUE(WaitForPictureRestored(last))
        << "after it was moved half off the screen and back: " << FirstDifference(last);
    EXPECT_TRUE(WaitForPictureOnScreen(kRepaintDeadline))
        << "the screen lacks it after it was moved back";

    // The window manager hides the window in its own time, which on a
    // loaded machine can be later than xdotool's --sync saw: it is awaited.
    ASSERT_TRUE(RunTool("xdotool", {"windowminimize", "--sync", std::to_string(window_)}));
    ASSERT_TRUE(WaitWhileRunning([&] { return x_->FindProgramWindow() == None; }, kWindowDeadline,
                                 "the window hidden after it was minimised"));
    std::this_thread::sleep_for(kStep);
    ASSERT_TRUE(RunTool("wmctrl", {"-a", kWindowTitle}));
    EXPECT_TRUE(WaitForPictureRestored(last))
        << "after it was minimised and restored: " << FirstDifference(last);
    EXPECT_TRUE(WaitForPictureOnScreen(kRepaintDeadline))
        << "the screen lacks it after it was restored";

    ASSERT_TRUE(RunTool("wmctrl", {"-c", kWindowTitle}));
    ExpectCleanExit("after the close request:");
}

}  // namespace
