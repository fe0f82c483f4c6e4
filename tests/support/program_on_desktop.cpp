// SPDX-License-Identifier: MIT
#include "support/program_on_desktop.h"

ProgramOnDesktop::ProgramOnDesktop()
{
    Needs({WindowManager::kProgram, kWmctrl, kXdotool});
}

void ProgramOnDesktop::TearDown()
{
    program_.reset();
    compositor_.reset();
    windowManager_.reset();
    ProgramInXServer::TearDown();
}

void ProgramOnDesktop::StartOnDesktop(Desktop desktop)
{
    ASSERT_NO_FATAL_FAILURE(StartServer());
    windowManager_ = std::make_unique<WindowManager>(server_->Display());
    ASSERT_TRUE(windowManager_->Ready()) << "openbox did not start:\n" << windowManager_->Output();
    if (desktop == Desktop::OpenboxWithPicom) {
        compositor_ = std::make_unique<Compositor>(server_->Display());
        ASSERT_TRUE(compositor_->Ready()) << "picom did not start:\n" << compositor_->Output();
    }
    Start();
    if (HasFatalFailure()) {
        const bool running = program_->Running();
        ADD_FAILURE() << "the program " << (running ? "runs" : "has ended") << ", its output:\n"
                      << program_->Output() << "openbox said:\n"
                      << windowManager_->Output();
        return;
    }
    ASSERT_TRUE(x_->InFrame(window_)) << "openbox left the window without a frame";
}
