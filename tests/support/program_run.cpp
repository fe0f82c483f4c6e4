// SPDX-License-Identifier: MIT
#include "support/program_run.h"

#include <sstream>

// Holds the life of one program run: its start on desktop parts that already run, the checks of
// its end, and the teardown in reverse order.
void ProgramRun::TearDown()
{
    StopProgramAndDesktop();
}

void ProgramRun::StopProgramAndDesktop()
{
    program_.reset();
    // These are plain pointers into parts_, so they go before the parts they point to.
    desktops_.clear();
    // Popped one by one from the back, because clear() promises no order of destruction.
    while (!parts_.empty())
        parts_.pop_back();
}

void ProgramRun::Start(const RunOptions &run)
{
    // Ends the previous run before the next starts; the assignment alone would destroy the old
    // process only after the new one had started.
    program_.reset();
    // Its display, if any, comes in the run, from the part that serves it.
    program_ = StartProgram("", run);
}

RunOptions ProgramRun::ErrorsApart()
{
    RunOptions run;
    run.streams.errors = ChildErrors::OwnFile;
    return run;
}

void ProgramRun::ExpectCleanExit(const std::string &what)
{
    ASSERT_NO_FATAL_FAILURE(ExpectExit(0, what));
    EXPECT_EQ(program_->Output(), "") << what;
}

void ProgramRun::ExpectFailureExit(const std::string &what)
{
    ExpectExit(1, what);
}

std::string ProgramRun::Printed() const
{
    std::ostringstream printed;
    // Failure messages may be built before any Start(), when there is no process to ask.
    if (program_ == nullptr)
        return "the program was never started";
    if (program_->Running())
        printed << "the program runs";
    else
        printed << "the program has ended with status " << program_->ExitStatus() << ", signal "
                << program_->TerminatingSignal();
    printed << "; standard output:\n"
            << program_->Output() << "standard error:\n"
            << program_->Errors();
    for (const DesktopProcess *desktop : desktops_)
        printed << desktop->Name() << " said:\n" << desktop->Output();
    return printed.str();
}

void ProgramRun::ExpectExit(int status, const std::string &what)
{
    ASSERT_TRUE(program_->WaitForExit(kExitDeadline)) << what << " the program did not end";
    // The signal is checked apart from the status, so that a crash is named as one.
    EXPECT_EQ(program_->TerminatingSignal(), 0) << what;
    EXPECT_EQ(program_->ExitStatus(), status) << what;
}
