// SPDX-License-Identifier: MIT
// The program on real desktops: under a window manager, with the pointer
// moving over it, under a compositor, and on Wayland, natively and through
// XWayland. Each test starts its own X server and desktop, and looks at the
// program and closes it the way a user of that desktop does.
// program_in_x_server.h brings GoogleTest in before Xlib, whose macros would break it.
#include "support/program_in_x_server.h"

#include "support/desktop.h"

#include <signal.h>

#include <algorithm>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A close request is seen within two turns of 50 ms (SDL looks at the
// window system every other poll), however busy the pointer was. The bound
// is loose so that it holds on a loaded machine; while SDL still queued the
// pointer's events, a thousand motions made it 46 s, and while it still
// queued window events, two hundred crossings made it 20 s.
constexpr std::chrono::seconds kCloseBound(3);
constexpr int kTurnsToClose = 2;
constexpr int kMotions = 1000;
constexpr int kCrossings = 200;

int Milliseconds(Clock::duration duration)
{
    return static_cast<int>(std::chrono::duration_cast<milliseconds>(duration).count());
}

// The desktops the program runs on here: openbox alone, or with picom
// composing the screen.
enum class Desktop { Openbox, OpenboxWithPicom };

// The program in Xvfb under openbox, and with picom on top if asked.
class ProgramOnDesktop : public ProgramInXServer
{
protected:
    ProgramOnDesktop() { Needs({WindowManager::kProgram, kWmctrl, kXdotool}); }

    void TearDown() override
    {
        program_.reset();
        compositor_.reset();
        windowManager_.reset();
        ProgramInXServer::TearDown();
    }

    // The desktop the program starts on, and the program on it, with its window framed.
    void StartOnDesktop(Desktop desktop = Desktop::Openbox)
    {
        ASSERT_NO_FATAL_FAILURE(StartServer());
        windowManager_ = std::make_unique<WindowManager>(server_->Display());
        ASSERT_TRUE(windowManager_->Ready()) << "openbox did not start:\n"
                                             << windowManager_->Output();
        if (desktop == Desktop::OpenboxWithPicom) {
            compositor_ = std::make_unique<Compositor>(server_->Display());
            ASSERT_TRUE(compositor_->Ready()) << "picom did not start:\n" << compositor_->Output();
        }
        Start();
        if (HasFatalFailure()) {
            const bool running = program_->Running();
            ADD_FAILURE() << "the program " << (running ? "runs" : "has ended") << ", its output:\n"
                          << program_->Output() << "openbox said:\n"
                          << windowManager_->Output();
            return;
        }
        ASSERT_TRUE(x_->InFrame(window_)) << "openbox left the window without a frame";
    }

    std::unique_ptr<WindowManager> windowManager_;
    std::unique_ptr<Compositor> compositor_;
};

// How a user of openbox closes a window: from outside, as a taskbar does
// (wmctrl), or with openbox's own key binding, alt+F4.
enum class CloseWay { Wmctrl, AltF4 };

void PrintTo(CloseWay way, std::ostream *out)
{
    *out << (way == CloseWay::Wmctrl ? "Wmctrl" : "AltF4");
}

class WindowManagerClose : public ProgramOnDesktop, public ::testing::WithParamInterface<CloseWay>
{
protected:
    void Close()
    {
        if (GetParam() == CloseWay::Wmctrl) {
            ASSERT_TRUE(RunTool("wmctrl", {"-c", kWindowTitle}));
            return;
        }
        // alt+F4 closes the window with the focus, and openbox gives it
        // some time after it says the window is active.
        ASSERT_TRUE(
            RunTool("xdotool", {"search", "--name", "^Corvellasyne$", "windowactivate", "--sync"}));
        const auto end = Clock::now() + kWindowDeadline;
        while (!x_->HasFocus(window_) && Clock::now() < end)
            std::this_thread::sleep_for(kLookAgain);
        ASSERT_TRUE(x_->HasFocus(window_)) << "openbox never gave the window the focus";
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
    ASSERT_NO_FATAL_FAILURE(StartOnDesktop());
    int passes = 0;
    ASSERT_NO_FATAL_FAILURE(WaitUntilRefining(1, passes));

    ASSERT_NO_FATAL_FAILURE(Close());
    EXPECT_LT(MostPassesUntilTheEnd(std::max(passes, passesSeen_)), kPassCount)
        << "the refinement went on after the close";
    ExpectCleanExit("after the close request:");
}

TEST_P(WindowManagerClose, AfterThePictureShownPixelForPixelInTheFrame)
{
    ASSERT_NO_FATAL_FAILURE(StartOnDesktop());
    ASSERT_NO_FATAL_FAILURE(ExpectFinishedPicture());

    ASSERT_NO_FATAL_FAILURE(Close());
    ExpectCleanExit("after the close request:");
}

INSTANTIATE_TEST_SUITE_P(Openbox, WindowManagerClose,
                         ::testing::Values(CloseWay::Wmctrl, CloseWay::AltF4),
                         [](const ::testing::TestParamInfo<CloseWay> &info) {
                             return info.param == CloseWay::Wmctrl ? "Wmctrl" : "AltF4";
                         });

// What the pointer does before the close request: a thousand motions
// over the window, about 5 s of a mouse moved by hand, or two hundred
// quick crossings of its edge, in and out, each of which SDL turns into a
// window event.
struct PointerWay {
    const char *name;
    // Called through GetParam(), which cppcheck does not follow.
    // cppcheck-suppress unusedStructMember
    void (*move)(XSession &x, Window window);
};

void PrintTo(const PointerWay &way, std::ostream *out)
{
    *out << way.name;
}

void MoveAround(XSession &x, Window window)
{
    for (int i = 0; i < kMotions; ++i)
        x.MovePointer(window, 20 + (i * 37) % 600, 20 + (i * 23) % 440);
}

void CrossTheEdge(XSession &x, Window window)
{
    for (int i = 0; i < kCrossings; ++i) {
        x.MovePointer(window, 20, 20);
        x.MovePointer(window, -40, -40);
    }
}

class BusyPointer : public ProgramOnDesktop, public ::testing::WithParamInterface<PointerWay>
{
};

TEST_P(BusyPointer, AfterThePictureDoesNotHoldTheCloseBack)
{
    ASSERT_NO_FATAL_FAILURE(StartOnDesktop());
    ASSERT_TRUE(WaitForFinishedPicture());
    GetParam().move(*x_, window_);

    const auto requested = Clock::now();
    ASSERT_TRUE(RunTool("wmctrl", {"-c", kWindowTitle}));
    ASSERT_TRUE(program_->WaitForExit(kExitDeadline)) << "the close request was lost";
    const auto took = Clock::now() - requested;
    RecordProperty("close_delay_ms", Milliseconds(took));
    EXPECT_LE(Milliseconds(took), Milliseconds(kCloseBound))
        << "the program ended " << Milliseconds(took) << " ms after the close request";
    ExpectCleanExit("after the close request:");
}

TEST_P(BusyPointer, DuringTheRefinementDoesNotHoldTheCloseBack)
{
    // A sixteenth of the passes, well into the refinement.
    constexpr int kSettled = 16;
    ASSERT_NO_FATAL_FAILURE(StartOnDesktop());
    x_->MovePointer(window_, 10, 10);
    int passes = 0;
    ASSERT_NO_FATAL_FAILURE(WaitUntilRefining(kSettled, passes));
    GetParam().move(*x_, window_);

    Capture frame;
    ASSERT_TRUE(x_->Grab(window_, frame));
    const int passesAtRequest = PassesShown(frame);
    ASSERT_GE(passesAtRequest, 0);
    ASSERT_LT(passesAtRequest, kPassCount - kTurnsToClose - 1)
        << "the refinement was nearly over before the test could close the window";
    const auto requested = Clock::now();
    x_->SendDeleteWindow(window_);

    const int mostPasses = MostPassesUntilTheEnd(passesAtRequest);
    ASSERT_TRUE(program_->WaitForExit(kExitDeadline)) << "the close request was lost";
    const auto took = Clock::now() - requested;
    RecordProperty("close_delay_ms", Milliseconds(took));
    // One pass more for the one that may come between the look and the request.
    EXPECT_LE(mostPasses, passesAtRequest + kTurnsToClose + 1)
        << "the refinement went on from pass " << passesAtRequest << " to " << mostPasses
        << " after the close request";
    EXPECT_LE(Milliseconds(took), Milliseconds(kCloseBound))
        << "the program ended " << Milliseconds(took) << " ms after the close request";
    ExpectCleanExit("after the close request:");
}

INSTANTIATE_TEST_SUITE_P(Openbox, BusyPointer,
                         ::testing::Values(PointerWay{"AThousandMotions", MoveAround},
                                           PointerWay{"TwoHundredCrossings", CrossTheEdge}),
                         [](const ::testing::TestParamInfo<PointerWay> &info) {
                             return info.param.name;
                         });

// A window manager in the middle of its own start, made certain: one of
// the test's own that drops the program's map requests, the first or every
// one, and never marks the window as its own (WM_STATE).
class DroppedMapRequest : public ProgramInXServer
{
protected:
    void TearDown() override
    {
        program_.reset();
        windowManager_.reset();
        ProgramInXServer::TearDown();
    }

    // Starts the program under such a window manager, and waits until the
    // program has asked for its window to be shown.
    void StartUnder(int drops)
    {
        ASSERT_NO_FATAL_FAILURE(StartServer());
        windowManager_ = std::make_unique<MapDroppingWindowManager>(server_->Display(), drops);
        ASSERT_TRUE(windowManager_->Ready()) << "the window manager could not take the screen";
        RunOptions run = ErrorsApart();
        run.waitForWindow = false;
        ASSERT_NO_FATAL_FAILURE(Start(run));
        const auto end = Clock::now() + kWindowDeadline;
        while (windowManager_->MapRequests() == 0 && program_->Running() && Clock::now() < end)
            std::this_thread::sleep_for(kLookAgain);
        ASSERT_GT(windowManager_->MapRequests(), 0)
            << "the program never asked for its window to be shown:\n"
            << program_->Output();
    }

    std::unique_ptr<MapDroppingWindowManager> windowManager_;
};

TEST_F(DroppedMapRequest, TheProgramAsksAgainAndItsWindowIsShown)
{
    ASSERT_NO_FATAL_FAILURE(StartUnder(1));
    ASSERT_TRUE(WaitForWindow()) << "the window was never shown";
    EXPECT_GE(windowManager_->MapRequests(), 2);
    ASSERT_NO_FATAL_FAILURE(ExpectFinishedPicture());
    x_->SendDeleteWindow(window_);
    ExpectCleanExit("after the close request:");
    EXPECT_EQ(program_->Errors(), "");
}

// Slow is not failed: however long the window manager takes, the program
// waits for it, asking again all the while, and SIGTERM still ends it.
TEST_F(DroppedMapRequest, NeverShownTheProgramKeepsAskingAndEndsOnSigterm)
{
    // Past the 20 s after which the program once gave up, with a look at
    // the asking in between.
    constexpr std::chrono::seconds kMidway(15);
    constexpr std::chrono::seconds kStillWaiting(25);
    const auto started = Clock::now();
    ASSERT_NO_FATAL_FAILURE(StartUnder(-1));
    int askedMidway = 0;
    while (program_->Running() && Clock::now() - started < kStillWaiting) {
        if (askedMidway == 0 && Clock::now() - started >= kMidway)
            askedMidway = windowManager_->MapRequests();
        std::this_thread::sleep_for(kLookAgain);
    }
    ASSERT_TRUE(program_->Running())
        << "the program ended while its window was not shown, with status "
        << program_->ExitStatus() << ":\n"
        << program_->Output();
    EXPECT_GE(askedMidway, 5) << "it did not ask again";
    EXPECT_GT(windowManager_->MapRequests(), askedMidway) << "it stopped asking";
    RecordProperty("map_requests", windowManager_->MapRequests());

    ASSERT_EQ(kill(program_->Pid(), SIGTERM), 0);
    ExpectCleanExit("after SIGTERM:");
    EXPECT_EQ(program_->Errors(), "");
}

class SignalWhileNotShown : public DroppedMapRequest, public ::testing::WithParamInterface<int>
{
};

// Set-up is waiting for the window system, and nothing looks at the close
// request before the first pass: the signal ends the program there.
TEST_P(SignalWhileNotShown, EndsTheProgramAtOnceWithStatusZero)
{
    ASSERT_NO_FATAL_FAILURE(StartUnder(-1));
    ASSERT_EQ(kill(program_->Pid(), GetParam()), 0);
    ExpectCleanExit("after the signal:");
    EXPECT_EQ(program_->Errors(), "");
}

INSTANTIATE_TEST_SUITE_P(DroppedMapRequest, SignalWhileNotShown, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return info.param == SIGTERM ? "Sigterm" : "Sigint";
                         });

class CompositedWindow : public ProgramOnDesktop
{
protected:
    CompositedWindow() { Needs({Compositor::kProgram}); }
};

// What a user does to a window on a composited desktop, each step followed
// by the picture, pixel for pixel.
TEST_F(CompositedWindow, PictureStaysThroughCoverMoveAndMinimise)
{
    // As long as the cover stays: long enough for picom to compose each step.
    constexpr milliseconds kStep = kCovered;
    ASSERT_NO_FATAL_FAILURE(StartOnDesktop(Desktop::OpenboxWithPicom));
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

    ASSERT_TRUE(
        RunTool("xdotool", {"search", "--name", "^Corvellasyne$", "windowminimize", "--sync"}));
    ASSERT_EQ(x_->FindWindow(kWindowTitle, kWindowWidth, kWindowHeight), static_cast<Window>(None))
        << "the window is still shown after it was minimised";
    std::this_thread::sleep_for(kStep);
    ASSERT_TRUE(RunTool("wmctrl", {"-a", kWindowTitle}));
    EXPECT_TRUE(WaitForPictureRestored(last))
        << "after it was minimised and restored: " << FirstDifference(last);
    EXPECT_TRUE(WaitForPictureOnScreen(kRepaintDeadline))
        << "the screen lacks it after it was restored";

    ASSERT_TRUE(RunTool("wmctrl", {"-c", kWindowTitle}));
    ExpectCleanExit("after the close request:");
}

// How the program reaches weston: as a Wayland client of its own, or as an
// X client of weston's XWayland.
enum class WestonClient { Wayland, XWayland };

// The close button of a title bar, from the picture's top-right corner: the
// one libdecor draws for a Wayland window and the one weston draws around
// an X window look alike there.
constexpr int kCloseButtonLeftOfRight = 14;
constexpr int kCloseButtonAboveTop = 12;

// The program in weston, which runs in an Xvfb of the test's own.
class ProgramInWeston : public ProgramInXServer
{
protected:
    ProgramInWeston() { Needs({Weston::kProgram, kXdotool}); }

    void TearDown() override
    {
        program_.reset();
        weston_.reset();
        ProgramInXServer::TearDown();
    }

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
        weston_ = std::make_unique<Weston>(server_->Display(), !wayland);
        ASSERT_TRUE(weston_->Ready()) << "weston did not start:\n" << weston_->Output();
        // weston draws its pointer onto its screen: out of the way, on its panel.
        ASSERT_TRUE(MoveWestonPointer(Weston::kWidth / 2, 1));

        RunOptions run;
        run.waitForWindow = false;
        if (wayland) {
            run.streams.errors = ChildErrors::OwnFile;
            run.environment = weston_->WaylandEnvironment();
            run.environment.push_back({"DISPLAY", "", true});
            run.environment.push_back({"SDL_VIDEODRIVER", "wayland"});
            if (*CORVELLASYNE_SANITIZER_PRELOAD != '\0')
                run.environment.push_back({"LSAN_OPTIONS", "detect_leaks=0"});
        } else {
            // SDL's own choice of driver, with only weston's X display in reach.
            run.environment = {{"DISPLAY", weston_->XwaylandDisplay()},
                               {"WAYLAND_DISPLAY", "", true},
                               {"SDL_VIDEODRIVER", "", true}};
        }
        ASSERT_NO_FATAL_FAILURE(Start(run));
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

    std::unique_ptr<Weston> weston_;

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

    // The top-left corner of the picture on weston's screen.
    int pictureX_ = 0;
    int pictureY_ = 0;
};

// How a user ends the program on weston: by the window's close button, or
// from outside, as a session ending does.
enum class WestonClose { ByTheCloseButton, BySigterm };

const char *NameOf(WestonClose way)
{
    return way == WestonClose::ByTheCloseButton ? "ByTheCloseButton" : "BySigterm";
}

void PrintTo(WestonClose way, std::ostream *out)
{
    *out << NameOf(way);
}

class WaylandClose : public ProgramInWeston, public ::testing::WithParamInterface<WestonClose>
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
                         [](const ::testing::TestParamInfo<WestonClose> &info) {
                             return NameOf(info.param);
                         });

class XWayland : public ProgramInWeston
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
