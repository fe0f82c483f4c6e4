// SPDX-License-Identifier: MIT
#include "support/program_on_desktop.h"

#include "support/desktop_started.h"
#include "support/x_tools.h"

// Builds the desktop in layers, Xvfb, then openbox, then picom if asked, and starts the program
// last, so that its window is framed from the start.
ProgramOnDesktop::ProgramOnDesktop() : ProgramUnderWindowManager({WindowManagerKind::Openbox})
{
    Needs({kXdotool});
}

void ProgramOnDesktop::StartOnDesktop(Desktop desktop)
{
    ASSERT_NO_FATAL_FAILURE(StartServer());
    ASSERT_NO_FATAL_FAILURE(StartWindowManager(WindowManagerKind::Openbox));
    if (desktop == Desktop::OpenboxWithPicom) {
        compositor_ = StartOnServer<Compositor>();
        ASSERT_NO_FATAL_FAILURE(ExpectStarted(*compositor_));
    }
    StartAndFindWindow();
    // Not wrapped in ASSERT_NO_FATAL_FAILURE, which would return before State() could be added to
    // the report.
    if (HasFatalFailure()) {
        ADD_FAILURE() << State();
        return;
    }
    ASSERT_TRUE(x_->InFrame(window_)) << "openbox left the window without a frame";
}
