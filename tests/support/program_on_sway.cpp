// SPDX-License-Identifier: MIT
#include "support/program_on_sway.h"

#include "support/desktop_started.h"

// Runs the program as a Wayland client of a sway started for the test, with no X server, and looks
// for its picture on sway's own screen. StartSway() must come first, since the other steps go
// through sway_.
ProgramOnSway::ProgramOnSway()
{
    Needs({Sway::kProgram, Sway::kSwaymsg, Sway::kGrim, Sway::kSetpriv});
}

void ProgramOnSway::StartSway(int outputWidth, int outputHeight, double scale)
{
    sway_ = StartPart<Sway>(outputWidth, outputHeight, scale);
    ExpectStarted(*sway_);
}

void ProgramOnSway::Start(const std::vector<EnvironmentChange> &environment)
{
    RunOptions run = sway_->ProgramRun();
    // An empty program path is how a failed copy shows.
    ASSERT_FALSE(run.program.empty()) << "cannot copy the program where sway's user reaches it";
    run.environment.insert(run.environment.end(), environment.begin(), environment.end());
    ProgramRun::Start("", run);
}

bool ProgramOnSway::WaitForPictureOnSway(int *x, int *y)
{
    return WaitForPictureOn([this](Capture &shown) { return sway_->GrabScreen(shown); },
                            "sway's screen", kPictureDeadline, x, y);
}
