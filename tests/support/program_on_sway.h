// SPDX-License-Identifier: MIT
// The program run on sway (program_run.h), reached as SDL reaches Wayland
// by itself: no X display, no driver named. sway's screen is in memory
// alone (sway.h); no X server is started.
#ifndef CORVELLASYNE_TESTS_PROGRAM_ON_SWAY_H
#define CORVELLASYNE_TESTS_PROGRAM_ON_SWAY_H

#include "support/program_run.h"

#include "support/sway.h"

#include <vector>

class ProgramOnSway : public ProgramRun
{
protected:
    ProgramOnSway();

    // sway with an output of `outputWidth` x `outputHeight` pixels at
    // `scale`, ready, in sway_. Skips where sway cannot run at all; the
    // caller then returns.
    void StartSway(int outputWidth = kWindowWidth, int outputHeight = kWindowHeight,
                   double scale = 1);
    // Starts the program on it as sway's user (Sway::ProgramRun), with
    // `environment` after sway's, and returns at once.
    void Start(const std::vector<EnvironmentChange> &environment = {});
    // Until sway's screen shows the finished picture pixel for pixel; its
    // top-left corner goes to (x, y) if asked.
    bool WaitForPictureOnSway(int *x = nullptr, int *y = nullptr);

    // The fixture's (StartPart).
    Sway *sway_ = nullptr;
};

#endif
