// SPDX-License-Identifier: MIT
// The pointer busy over the window under openbox: it never holds the close request back.
// program_in_x_server.h brings GoogleTest in before Xlib, whose macros would break it.
#include "support/program_in_x_server.h"

#include "support/case_name.h"

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A close request is seen within two turns of 50 ms (SDL looks at the
// window system every other poll), however busy the pointer was. The bound
// is loose so that it holds on a loaded machine (a sanitized build on two
// busy cores took 3.3 s); a program that queued the pointer's motions or
// its window events, taking one a turn, took 40 s to work through the
// crossings' and 50 s through the motions to the request behind them.
constexpr std::chrono::seconds kCloseBound(10);
constexpr int kTurnsToClose = 2;
constexpr int kMotions = 1000;
constexpr int kCrossings = 200;

int Milliseconds(Clock::duration duration)
{
    return static_cast<int>(std::chrono::duration_cast<milliseconds>(duration).count());
}

// What the pointer does before the close request: a thousand motions
// over the window, about 5 s of a mouse moved by hand, or two hundred
// quick crossings of its edge, in and out, each of which SDL turns into a
// window event.
struct PointerWay : NamedCase {
    // Called through GetParam(), which cppcheck does not follow.
    // cppcheck-suppress unusedStructMember
    void (*move)(XConnection &x, Window window);
};

void MoveAround(XConnection &x, Window window)
{
    for (int i = 0; i < kMotions; ++i)
        x.MovePointer(window, 20 + (i * 37) % 600, 20 + (i * 23) % 440);
}

void CrossTheEdge(XConnection &x, Window window)
{
    for (int i = 0; i < kCrossings; ++i) {
        x.MovePointer(window, 20, 20);
        x.MovePointer(window, -40, -40);
    }
}

class BusyPointer : public ProgramInXServer, public ::testing::WithParamInterface<PointerWay>
{
protected:
    BusyPointer() { NeedsWindowManager(WindowManagerKind::Openbox); }
};

TEST_P(BusyPointer, AfterThePictureDoesNotHoldTheCloseBack)
{
    ASSERT_NO_FATAL_FAILURE(StartServer());
    ASSERT_NO_FATAL_FAILURE(StartWindowManager(WindowManagerKind::Openbox));
    ASSERT_NO_FATAL_FAILURE(StartAndFindFramedWindow());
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
    ASSERT_NO_FATAL_FAILURE(StartServer());
    ASSERT_NO_FATAL_FAILURE(StartWindowManager(WindowManagerKind::Openbox));
    ASSERT_NO_FATAL_FAILURE(StartAndFindFramedWindow());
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
                         CaseName());

}  // namespace
