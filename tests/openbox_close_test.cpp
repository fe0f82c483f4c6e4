// SPDX-License-Identifier: MIT
// Closing the program under openbox as its users do: from outside (wmctrl) and by alt+F4.
// program_in_x_server.h brings GoogleTest in before Xlib, whose macros would break it.
#include "support/program_in_x_server.h"

#include "support/case_name.h"
#include "support/x_tools.h"

#include <algorithm>
#include <chrono>
#include <string>

namespace {

// How a user of openbox closes a window: from outside, as a taskbar does
// (wmctrl), or with openbox's own key binding, alt+F4.
enum class CloseWay { Wmctrl, AltF4 };

void PrintTo(const CloseWay &way, std::ostream *out)
{
    *out << (way == CloseWay::Wmctrl ? "Wmctrl" : "AltF4");
}

class WindowManagerClose : public ProgramInXServer, public ::testing::WithParamInterface<CloseWay>
{
protected:
    WindowManagerClose()
    {
        NeedsWindowManager(WindowManagerKind::Openbox);
        Needs({kXdotool});
    }

    void Close()
    {
        if (GetParam() == CloseWay::Wmctrl) {
            ASSERT_TRUE(RunTool("wmctrl", {"-c", kWindowTitle}));
            return;
        }
        // alt+F4 closes the window with the focus, and openbox gives it
        // some time after it says the window is active.
        ASSERT_TRUE(RunTool("xdotool", {"windowactivate", "--sync", std::to_string(window_)}));
        ASSERT_TRUE(WaitWhileRunning([&] { return x_->HasFocus(window_); }, kWindowDeadline,
                                     "openbox to give the window the focus"));
        // Typed through XTEST, as a keyboard types, so that openbox's binding
        // sees it. openbox now and then lets the first alt+F4 on a new X
        // server go by, with the focus where it should be (about one run in
        // 25 under load), and takes the next: so the key is pressed again, as
        // a user would. That one close request is enough for the program is
        // what the Wmctrl cases hold it to.
        constexpr int kPresses = 3;
        constexpr std::chrono::seconds kPressAgain(1);
        for (int press = 0; press < kPresses && program_->Running(); ++press) {
            ASSERT_TRUE(RunTool("xdotool", {"key", "alt+F4"}));
            passesSeen_ = MostPassesUntilTheEnd(passesSeen_, kPressAgain);
        }
    }

    // The most passes shown while Close waited to see the program end.
    int passesSeen_ = 0;
};

TEST_P(WindowManagerClose, DuringTheRefinementEndsItThere)
{
    ASSERT_NO_FATAL_FAILURE(StartServer());
    ASSERT_NO_FATAL_FAILURE(StartWindowManager(WindowManagerKind::Openbox));
    ASSERT_NO_FATAL_FAILURE(StartAndFindFramedWindow());
    int passes = 0;
    ASSERT_NO_FATAL_FAILURE(WaitUntilRefining(1, passes));

    ASSERT_NO_FATAL_FAILURE(Close());
    EXPECT_LT(MostPassesUntilTheEnd(std::max(passes, passesSeen_)), kPassCount)
        << "the refinement went on after the close";
    ExpectCleanExit("after the close request:");
}

TEST_P(WindowManagerClose, AfterThePictureShownPixelForPixelInTheFrame)
{
    ASSERT_NO_FATAL_FAILURE(StartServer());
    ASSERT_NO_FATAL_FAILURE(StartWindowManager(WindowManagerKind::Openbox));
    ASSERT_NO_FATAL_FAILURE(StartAndFindFramedWindow());
    ASSERT_NO_FATAL_FAILURE(ExpectFinishedPicture());

    ASSERT_NO_FATAL_FAILURE(Close());
    ExpectCleanExit("after the close request:");
}

INSTANTIATE_TEST_SUITE_P(Openbox, WindowManagerClose,
                         ::testing::Values(CloseWay::Wmctrl, CloseWay::AltF4), CaseName());

}  // namespace
