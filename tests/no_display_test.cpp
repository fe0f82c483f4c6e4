// SPDX-License-Identifier: MIT
// SDL's offscreen driver, which shows nothing: the program never falls back
// to it where the session has no display (start_failure_test.cpp), but
// named, it runs there.
#include "support/program_run.h"

#include "support/no_display.h"

#include <signal.h>

#include <chrono>
#include <thread>

namespace {

class DriverThatShowsNothing : public ProgramRun
{
protected:
    // The fixture's (StartPart).
    NoDisplay *nowhere_ = nullptr;
};

// Named, the program runs in it as asked, the refinement and the wait, until
// it is told to end. Its leaks are not counted: offscreen draws through
// Mesa's EGL, which SDL unloads first.
TEST_F(DriverThatShowsNothing, RunsWhenNamedUntilSigterm)
{
    // Longer than the 64 passes take.
    constexpr std::chrono::seconds kRunning(5);
    ASSERT_NO_FATAL_FAILURE(StartPart(nowhere_));
    RunOptions run = ErrorsApart();
    run.environment = LeaksNotCounted();
    run.environment.push_back({"SDL_VIDEODRIVER", "offscreen"});
    ASSERT_NO_FATAL_FAILURE(Start(nowhere_->ClientRun(run)));
    std::this_thread::sleep_for(kRunning);
    ASSERT_TRUE(program_->Running())
        << "it ended, with status " << program_->ExitStatus() << ": " << program_->Output();

    ASSERT_EQ(kill(program_->Pid(), SIGTERM), 0);
    ExpectCleanExit("after SIGTERM:");
}

}  // namespace
