// SPDX-License-Identifier: MIT
#include "support/program_run.h"

#include "support/picture_on_screen.h"
#include "support/wait_until.h"

void ProgramRun::TearDown()
{
    StopProgramAndDesktop();
}

void ProgramRun::StopProgramAndDesktop()
{
    program_.reset();
    while (!parts_.empty())
        parts_.pop_back();
}

void ProgramRun::Start(const std::string &display, const RunOptions &run)
{
    program_.reset();
    program_ = StartProgram(display, run);
}

RunOptions ProgramRun::ErrorsApart()
{
    RunOptions run;
    run.streams.errors = ChildErrors::OwnFile;
    return run;
}

bool ProgramRun::WaitForPictureOn(const std::function<bool(Capture &)> &grab,
                                  const std::string &screen, std::chrono::seconds deadline, int *x,
                                  int *y, int scale)
{
    Capture shown;
    int left = 0;
    int top = 0;
    bool found = false;
    WaitUntil(
        [&] {
            found = grab(shown) && FindFinishedPicture(shown, left, top, scale);
            return found || !program_->Running();
        },
        deadline, "the finished picture on " + screen, kPacedLook);
    if (found && x != nullptr)
        *x = left;
    if (found && y != nullptr)
        *y = top;
    return found;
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
    return "standard output:\n" + program_->Output() + "standard error:\n" + program_->Errors();
}

void ProgramRun::ExpectExit(int status, const std::string &what)
{
    ASSERT_TRUE(program_->WaitForExit(kExitDeadline)) << what << " the program did not end";
    EXPECT_EQ(program_->TerminatingSignal(), 0) << what;
    EXPECT_EQ(program_->ExitStatus(), status) << what;
}
