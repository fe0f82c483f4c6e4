// SPDX-License-Identifier: MIT
#include "support/program_under_window_manager.h"

#include "support/desktop_started.h"
#include "support/wait_until.h"
#include "support/x_tools.h"

#include <filesystem>
#include <sstream>

// Puts the program under a window manager and checks that its window is taken, framed, drawn and
// closed. A derived fixture passes the window managers it uses, so that each is required along
// with wmctrl. StartWindowManager() runs before the program, and the failure texts come from
// State(), which needs both to have been started.
ProgramUnderWindowManager::ProgramUnderWindowManager(
    std::initializer_list<WindowManagerKind> managers)
{
    for (const WindowManagerKind manager : managers)
        Needs({WindowManager::ProgramOf(manager)});
    Needs({kWmctrl});
}

void ProgramUnderWindowManager::StartWindowManager(WindowManagerKind manager, WindowRule rule)
{
    // SDL names the window's WM_CLASS after the program's file.
    const RuledWindow ruled{kWindowTitle,
                            std::filesystem::path(ProgramUnderTest()).filename().string()};
    windowManager_ = StartOnServer<WindowManager>(manager, rule, ruled);
    ExpectStarted(*windowManager_);
}

std::string ProgramUnderWindowManager::State()
{
    std::ostringstream state;
    state << "the program " << (program_->Running() ? "runs" : "has ended");
    // Status and signal are given only once the program has ended.
    if (!program_->Running())
        state << " with status " << program_->ExitStatus() << ", signal "
              << program_->TerminatingSignal();
    state << "; it printed:\n"
          << program_->Output() << "on standard error:\n"
          << program_->Errors() << "the window manager said:\n"
          << windowManager_->Output();
    return state.str();
}

void ProgramUnderWindowManager::WaitForManagedWindow()
{
    const Waited taken = WaitUntil(
        [&] {
            window_ = x_->FindManagedWindow(kWindowTitle);
            // The program's end also stops the wait, so a crash is reported at once and not after
            // the whole deadline.
            return window_ != None || !program_->Running();
        },
        kWindowDeadline, "the window manager to take the window");
    ASSERT_TRUE(taken) << taken << "; " << State();
    // The wait also succeeds when the program ends, so only window_ tells whether the window was
    // taken. The cast gives both sides one type, as Xlib's None is a signed constant and Window is
    // unsigned.
    ASSERT_NE(window_, static_cast<Window>(None))
        << "the window manager never took the window; " << State();
}

void ProgramUnderWindowManager::ExpectFramedPictureAndCleanClose(const std::string &what)
{
    ASSERT_TRUE(WaitForWindow()) << what << " the window was never shown; " << State();
    const Waited framed = WaitUntil([&] { return x_->InFrame(window_); }, kWindowDeadline,
                                    "the window manager to frame the window");
    // Only recorded, so that an unframed window still has its picture and its close checked.
    EXPECT_TRUE(framed) << what
                        << " the window manager left the window without a frame: " << framed;
    ASSERT_NO_FATAL_FAILURE(ExpectFinishedPicture()) << what;
    ASSERT_TRUE(RunTool("wmctrl", {"-c", kWindowTitle})) << what;
    // Waits for the program's end first, so the standard error read next is complete.
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExit(what + " after the close request:"));
    EXPECT_EQ(program_->Errors(), "") << what << " on standard error";
}
