// SPDX-License-Identifier: MIT
// The program in weston: as a Wayland client of its own, and as an X client of XWayland.
// program_in_x_server.h brings GoogleTest in before Xlib, whose macros would break it.
#include "support/program_in_x_server.h"

#include "support/case_name.h"
#include "support/weston.h"
#include "support/x_tools.h"

#include <signal.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// How the program reaches weston: as a Wayland client of its own, or as an
// X client of weston's XWayland.
enum class WestonClient { Wayland, XWayland };

// The close button of a title bar, from the picture's top-right corner: the
// one libdecor draws for a Wayland window and the one weston draws around
// an X window look alike there.
constexpr int kCloseButtonLeftOfRight = 14;
constexpr int kCloseButtonAboveTop = 12;

// The program in weston, whose screen is a window of the test's Xvfb, and
// the close button of its window, which the test clicks through the X
// server's pointer as weston sees it.
class WestonCloseButton : public ProgramInXServer
{
protected:
    WestonCloseButton() { Needs({Weston::kProgram, kXdotool}); }

    // weston (with its XWayland for an X client), then the program in it.
    //
    // A Wayland client's standard error is kept apart, for SDL complains
    // there without libdecor's plugin. And in a sanitized build its leaks
    // are not counted: libdecor's title bar, its fonts and its plugin,
    // unloaded before the count, keep theirs to the end; the same build
    // counts the program's own in every X11 run.
    void StartInWeston(WestonClient client)
    {
        const bool wayland = client == WestonClient::Wayland;
        ASSERT_NO_FATAL_FAILURE(StartServer());
        ASSERT_NO_FATAL_FAILURE(StartPart(weston_, server_->Display(), !wayland));
        // weston draws its pointer onto its screen: out of the way, on its panel.
        ASSERT_TRUE(MoveWestonPointer(Weston::kWidth / 2, 1));

        RunOptions run;
        run.environment.push_back({"SDL_VIDEODRIVER", "wayland"});
        ASSERT_NO_FATAL_FAILURE(
            Start(wayland ? weston_->ClientRun(run) : weston_->XwaylandClientRun()));
    }

    // Until weston's screen shows the finished picture pixel for pixel; the
    // close button is found from where it stands.
    bool WaitForPictureInWeston()
    {
        return WaitForPictureOnScreen(kPictureDeadline, &pictureX_, &pictureY_);
    }
    // Clicks the close button of the title bar above the picture.
    bool ClickTheCloseButton()
    {
        std::vector<std::string> arguments = PointerTo(
            pictureX_ + kWindowWidth - kCloseButtonLeftOfRight, pictureY_ - kCloseButtonAboveTop);
        arguments.insert(arguments.end(), {"sleep", "0.2", "click", "1"});
        return RunXdotool(arguments);
    }

private:
    // Moves the pointer to (x, y) on weston's screen.
    bool MoveWestonPointer(int x, int y) { return RunXdotool(PointerTo(x, y)); }
    // weston follows the X pointer by its moves and learns where it is only
    // when it enters weston's window: so it comes in from outside.
    static std::vector<std::string> PointerTo(int x, int y)
    {
        return {"mousemove",       "1020",           "760", "sleep", "0.1", "mousemove",
                std::to_string(x), std::to_string(y)};
    }
    bool RunXdotool(const std::vector<std::string> &arguments)
    {
        return RunToEnd("xdotool", arguments, {{"DISPLAY", server_->Display()}}) == 0;
    }

    // The fixture's (StartPart).
    Weston *weston_ = nullptr;
    // The top-left corner of the picture on weston's screen.
    int pictureX_ = 0;
    int pictureY_ = 0;
};

// How a user ends the program on weston: by the window's close button, or
// from outside, as a session ending does.
enum class WestonClose { ByTheCloseButton, BySigterm };

void PrintTo(const WestonClose &way, std::ostream *out)
{
    *out << (way == WestonClose::ByTheCloseButton ? "ByTheCloseButton" : "BySigterm");
}

class WaylandClose : public WestonCloseButton, public ::testing::WithParamInterface<WestonClose>
{
};

TEST_P(WaylandClose, NativeWindowShowsThePictureAndCloses)
{
    ASSERT_NO_FATAL_FAILURE(StartInWeston(WestonClient::Wayland));
    ASSERT_TRUE(WaitForPictureInWeston())
        << "weston never showed the finished picture, pixel for pixel";
    if (GetParam() == WestonClose::ByTheCloseButton)
        ASSERT_TRUE(ClickTheCloseButton());
    else
        ASSERT_EQ(kill(program_->Pid(), SIGTERM), 0);
    ExpectCleanExit("after the close request:");
    EXPECT_EQ(program_->Errors(), "") << "on standard error";
}

INSTANTIATE_TEST_SUITE_P(Weston, WaylandClose,
                         ::testing::Values(WestonClose::ByTheCloseButton, WestonClose::BySigterm),
                         CaseName());

class XWayland : public WestonCloseButton
{
protected:
    XWayland() { Needs({Weston::kXwayland}); }
};

TEST_F(XWayland, ShowsThePictureAndClosesByWestonsCloseButton)
{
    ASSERT_NO_FATAL_FAILURE(StartInWeston(WestonClient::XWayland));
    ASSERT_TRUE(WaitForPictureInWeston())
        << "weston never showed the finished picture, pixel for pixel";
    ASSERT_TRUE(ClickTheCloseButton());
    ExpectCleanExit("after the close request:");
}

}  // namespace
