// SPDX-License-Identifier: MIT
// The program under a window manager of the test's own that drops its map requests.
// program_in_x_server.h brings GoogleTest in before Xlib, whose macros would break it.
#include "support/program_in_x_server.h"

#include "support/case_name.h"
#include "support/map_dropping_window_manager.h"

#include <signal.h>

#include <chrono>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A window manager in the middle of its own start, made certain: one of
// the test's own that drops the program's map requests, the first or every
// one, and never marks the window as its own (WM_STATE).
class DroppedMapRequest : public ProgramInXServer
{
protected:
    // Starts the program under such a window manager, and waits until the
    // program has asked for its window to be shown.
    void StartUnder(int drops)
    {
        ASSERT_NO_FATAL_FAILURE(StartServer());
        ASSERT_NO_FATAL_FAILURE(StartPart(dropper_, server_->Display(), drops));
        ASSERT_NO_FATAL_FAILURE(Start(server_->ClientRun(ErrorsApart())));
        ASSERT_TRUE(WaitWhileRunning([&] { return dropper_->MapRequests() > 0; }, kWindowDeadline,
                                     "the program's first map request"))
            << "the program never asked for its window to be shown";
    }

    // The fixture's (StartPart).
    MapDroppingWindowManager *dropper_ = nullptr;
};

TEST_F(DroppedMapRequest, TheProgramAsksAgainAndItsWindowIsShown)
{
    ASSERT_NO_FATAL_FAILURE(StartUnder(1));
    ASSERT_TRUE(WaitForWindow()) << "the window was never shown";
    EXPECT_GE(dropper_->MapRequests(), 2);
    ASSERT_NO_FATAL_FAILURE(ExpectFinishedPicture());
    x_->SendDeleteWindow(window_);
    ExpectCleanExit("after the close request:");
    EXPECT_EQ(program_->Errors(), "");
}

// Slow is not failed: however long the window manager takes, the program
// waits for it, asking again all the while, and SIGTERM still ends it.
TEST_F(DroppedMapRequest, NeverShownTheProgramKeepsAskingAndEndsOnSigterm)
{
    // Well past 20 s, a wait after which a program might give up, with a
    // look at the asking in between.
    constexpr std::chrono::seconds kMidway(15);
    constexpr std::chrono::seconds kStillWaiting(25);
    const auto started = Clock::now();
    ASSERT_NO_FATAL_FAILURE(StartUnder(-1));
    // The program must not end, neither by kMidway nor by kStillWaiting
    // from its start.
    const bool endedEarly = program_->WaitForExit(
        std::chrono::duration_cast<milliseconds>(started + kMidway - Clock::now()));
    const int askedMidway = dropper_->MapRequests();
    const bool ended = endedEarly || program_->WaitForExit(std::chrono::duration_cast<milliseconds>(
                                         started + kStillWaiting - Clock::now()));
    ASSERT_FALSE(ended) << "the program ended while its window was not shown, with status "
                        << program_->ExitStatus() << ":\n"
                        << program_->Output();
    EXPECT_GE(askedMidway, 5) << "it did not ask again";
    EXPECT_GT(dropper_->MapRequests(), askedMidway) << "it stopped asking";
    RecordProperty("map_requests", dropper_->MapRequests());

    ASSERT_EQ(kill(program_->Pid(), SIGTERM), 0);
    ExpectCleanExit("after SIGTERM:");
    EXPECT_EQ(program_->Errors(), "");
}

// A signal that ends a session, with its number.
struct EndingSignal : NamedCase {
    int number;
};

// CTest's name of a case ends in its signal's number.
void PrintTo(const EndingSignal &signal, std::ostream *out)
{
    *out << signal.number;
}

class SignalWhileNotShown : public DroppedMapRequest,
                            public ::testing::WithParamInterface<EndingSignal>
{
};

// Set-up is waiting for the window system, and nothing looks at the close
// request before the first pass: the signal ends the program there.
TEST_P(SignalWhileNotShown, EndsTheProgramAtOnceWithStatusZero)
{
    const EndingSignal &signal = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartUnder(-1));
    ASSERT_EQ(kill(program_->Pid(), signal.number), 0);
    ExpectCleanExit(std::string("after ") + signal.name + ":");
    EXPECT_EQ(program_->Errors(), "");
}

INSTANTIATE_TEST_SUITE_P(DroppedMapRequest, SignalWhileNotShown,
                         ::testing::Values(EndingSignal{"Sigterm", SIGTERM},
                                           EndingSignal{"Sigint", SIGINT}),
                         CaseName());

}  // namespace
