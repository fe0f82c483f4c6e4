// SPDX-License-Identifier: MIT
// The ends of a run other than the close button: SIGTERM and SIGINT, which
// the program's own handlers turn into the same close request (SDL's are
// off), also when it was started with them blocked, and which stay ignored
// when it was started with them ignored; and the X server going away.
#include "support/program_in_x_server.h"

#include "support/case_name.h"

#include <signal.h>

#include <algorithm>
#include <thread>

namespace {

struct Moment : NamedCase {
    int signal;
    bool waiting;  // after the refinement; otherwise in the middle of it
    // Started with SIGINT and SIGTERM blocked, as a service manager or a job
    // runner may hand on its mask: the close signals are the program's all
    // the same, or a service's stop or a logout would wait, the signal
    // pending, for a SIGKILL.
    bool blockedAtStart = false;
};

class RunEnds : public ProgramInXServer, public ::testing::WithParamInterface<Moment>
{
protected:
    // Reaches the moment: the wait after the finished picture, or a frame in mid-refinement,
    // once the events of the window's creation have been taken from the queue.
    // Returns the passes the last frame showed.
    int ReachMoment(bool waiting)
    {
        if (waiting) {
            EXPECT_TRUE(WaitUntilWaiting()) << "the refinement never ended";
            return kPassCount;
        }
        constexpr int kSettled = 16;
        int passes = 0;
        WaitUntilRefining(kSettled, passes);
        return passes;
    }
};

using Signal = RunEnds;

// The pass under way is finished and shown, then the request is seen at
// the next look at the queue.
TEST_P(Signal, EndsTheRunWithStatusZeroAndNoOutput)
{
    const Moment &moment = GetParam();
    RunOptions run = ErrorsApart();
    if (moment.blockedAtStart) {
        // coreutils' env blocks them, then becomes the program.
        run.wrapper = {"env", "--block-signal=INT,TERM"};
    }
    ASSERT_NO_FATAL_FAILURE(StartAndFindWindow(run));
    const int passes = ReachMoment(moment.waiting);
    ASSERT_FALSE(HasFailure());

    ASSERT_EQ(kill(program_->Pid(), moment.signal), 0);
    if (!moment.waiting) {
        EXPECT_LE(MostPassesUntilTheEnd(passes), passes + 2)
            << "the refinement went on after the signal (sent at pass " << passes << ")";
    }
    ExpectCleanExit(std::string("after ") + moment.name + ":");
    EXPECT_EQ(program_->Errors(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Program, Signal,
    ::testing::Values(Moment{"TermRefining", SIGTERM, false}, Moment{"IntRefining", SIGINT, false},
                      Moment{"TermWaiting", SIGTERM, true}, Moment{"IntWaiting", SIGINT, true},
                      Moment{"IntRefiningBlockedAtStart", SIGINT, false, true},
                      Moment{"TermWaitingBlockedAtStart", SIGTERM, true, true}),
    CaseName());

using IgnoredSignal = RunEnds;

// Started with the signal ignored, as a script's `&` starts a program with
// SIGINT ignored: it stays ignored, a terminal's Ctrl+C on the script does
// not end the program, and the window's close still does.
TEST_P(IgnoredSignal, LeavesTheProgramRunningUntilTheClose)
{
    // Turns enough for the program to have seen the signal as a close request.
    constexpr int kTurns = 20;
    const Moment &moment = GetParam();
    RunOptions run = ErrorsApart();
    // The shell ignores the signal, then becomes the program.
    run.wrapper = {"sh", "-c",
                   std::string("trap '' ") + (moment.signal == SIGINT ? "INT" : "TERM") +
                       "; exec \"$0\" \"$@\""};
    ASSERT_NO_FATAL_FAILURE(StartAndFindWindow(run));
    ReachMoment(moment.waiting);
    ASSERT_FALSE(HasFailure());

    ASSERT_EQ(kill(program_->Pid(), moment.signal), 0);
    std::this_thread::sleep_for(kTurns * kTurn);
    ASSERT_TRUE(program_->Running())
        << "the program ended on " << moment.name << ", with status " << program_->ExitStatus()
        << " and signal " << program_->TerminatingSignal();
    x_->SendDeleteWindow(window_);
    ExpectCleanExit("after the close request:");
    EXPECT_EQ(program_->Errors(), "");
}

INSTANTIATE_TEST_SUITE_P(Program, IgnoredSignal,
                         ::testing::Values(Moment{"IntWaiting", SIGINT, true},
                                           Moment{"TermWaiting", SIGTERM, true}),
                         CaseName());

using DisplayLost = RunEnds;

// Xlib ends a client whose server has gone; what matters is that it ends
// soon, by itself, and prints nothing of ours.
TEST_P(DisplayLost, EndsTheProgramWithAFailureStatus)
{
    constexpr std::chrono::seconds kSoon(20);
    const Moment &moment = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartAndFindWindow(ErrorsApart()));
    ReachMoment(moment.waiting);
    ASSERT_FALSE(HasFailure());

    // The test's own connection first: Xlib would end the test with it.
    x_.reset();
    server_->Kill();
    ASSERT_TRUE(program_->WaitForExit(kSoon)) << "the program outlived its display";
    EXPECT_EQ(program_->TerminatingSignal(), 0) << "crashed: " << program_->Errors();
    EXPECT_NE(program_->ExitStatus(), 0);
    EXPECT_EQ(program_->Output(), "");
}

INSTANTIATE_TEST_SUITE_P(Program, DisplayLost,
                         ::testing::Values(Moment{"Refining", 0, false},
                                           Moment{"Waiting", 0, true}),
                         CaseName());

}  // namespace
