// SPDX-License-Identifier: MIT
// The program's pace: a pause of 50 ms after every pass, and one between
// every two looks at the queue while it waits for the close request. Load
// only ever slows the program down, so each check is a bound the other way:
// the passes at least so far apart, the looks at most so many.
#include "support/call_counts.h"
#include "support/program_in_x_server.h"

#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

class Pacing : public ProgramInXServer
{
protected:
    // The program with the SDL interposer preloaded, failing nothing: it
    // only counts the program's calls.
    RunOptions CountingCalls() const
    {
        RunOptions run;
        run.preload = CORVELLASYNE_SDL_INTERPOSER;
        run.environment = {{"CORVELLASYNE_CALL_COUNTS", counts_.Path()}};
        return run;
    }

    const TemporaryPath counts_{"counts"};
};

TEST_F(Pacing, PassesComeAtLeastAPauseApart)
{
    ASSERT_NO_FATAL_FAILURE(StartAndFindWindow(CountingCalls()));
    // A frame that shows `early` passes, grabbed after `before`: pass
    // early + 1 was shown after `before`. The finished frame, grabbed by
    // `finished`: pass 64 was shown before it. In between lie at least the
    // pauses after passes early + 1 to 63.
    Capture frame;
    Clock::time_point before;
    int early = 0;
    bool gone = false;
    ASSERT_TRUE(WaitWhileRunning(
        [&] {
            before = Clock::now();
            gone = !x_->Grab(window_, frame);
            early = gone ? -1 : PassesShown(frame);
            return gone || early >= 1;
        },
        kPictureDeadline, "a frame with a pass shown", kNoPause));
    ASSERT_FALSE(gone) << "the window went away";
    ASSERT_LT(early, kPassCount - 1) << "the refinement was over before the test could look";
    ASSERT_TRUE(WaitForFinishedPicture()) << "the picture was never finished";
    const auto finished = Clock::now();

    const auto least = (kPassCount - 1 - early) * kTurn;
    EXPECT_GE(finished - before, least)
        << "passes " << early + 1 << " to " << kPassCount << " came within "
        << std::chrono::duration_cast<std::chrono::milliseconds>(finished - before).count()
        << " ms";
    x_->SendDeleteWindow(window_);
    ExpectCleanExit("after the close request:");
}

TEST_F(Pacing, WhileWaitingItLooksAtTheQueueOncePerPause)
{
    constexpr std::chrono::seconds kWaiting(2);
    ASSERT_NO_FATAL_FAILURE(StartAndFindWindow(CountingCalls()));
    ASSERT_TRUE(WaitForFinishedPicture()) << "the picture was never finished";
    const auto waitingFrom = Clock::now();
    std::this_thread::sleep_for(kWaiting);
    x_->SendDeleteWindow(window_);
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExit("after the close request:"));
    const auto waited = Clock::now() - waitingFrom;

    // One look after each pass, then one a pause. The program began to wait
    // before the test saw the finished frame, by as long as that capture
    // took on a loaded machine: a few turns more allow for it and for the
    // look that was under way, and a look without a pause is still many
    // times more.
    constexpr long kSlack = 3;
    const long looks = ReadCounts(counts_.Path())["exited"]["SDL_PollEvent"];
    const long most = kPassCount + static_cast<long>(waited / kTurn) + kSlack;
    EXPECT_GE(looks, kPassCount) << "fewer looks at the queue than passes";
    EXPECT_LE(looks, most) << "the program looked at the queue " << looks << " times in "
                           << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count()
                           << " ms of waiting after its passes";
}

}  // namespace
