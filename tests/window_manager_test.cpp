// SPDX-License-Identifier: MIT
// The window manager decides: the program under real window managers that
// start after it, stall, keep its window on another workspace or minimised
// by the user's rule, or size it themselves.
// program_in_x_server.h brings GoogleTest in before Xlib, whose macros would break it.
#include "support/program_in_x_server.h"

#include "support/case_name.h"
#include "support/temporary_path.h"
#include "support/window_manager.h"

#include <X11/Xutil.h>
#include <signal.h>

#include <algorithm>
#include <sstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A window manager that starts just after the program, as at a login that
// starts both: it may find the program's window mapped already, or take its
// request to be mapped in the middle of its own start. Each run: the window
// is shown, framed and exact, and the close ends the program.
struct LateStart {
    WindowManagerKind manager;
    int afterMs;
    int runs;
};

void PrintTo(const LateStart &start, std::ostream *out)
{
    *out << WindowManager::NameOf(start.manager) << " after " << start.afterMs << " ms";
}

std::string CaseNameOf(const LateStart &start)
{
    return std::string(WindowManager::NameOf(start.manager)) + "After" +
           std::to_string(start.afterMs) + "ms";
}

class LateWindowManager : public ProgramInXServer, public ::testing::WithParamInterface<LateStart>
{
protected:
    LateWindowManager() { NeedsWindowManager(GetParam().manager); }
};

TEST_P(LateWindowManager, ShowsTheWindowFramedAndExactAndCloses)
{
    const LateStart &start = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartServer());
    for (int run = 0; run < start.runs; ++run) {
        const std::string what = "run " + std::to_string(run + 1) + ":";
        StopProgramAndDesktop();
        ASSERT_NO_FATAL_FAILURE(Start(server_->ClientRun(ErrorsApart())));
        std::this_thread::sleep_for(milliseconds(start.afterMs));
        ASSERT_NO_FATAL_FAILURE(StartWindowManager(start.manager));
        ASSERT_NO_FATAL_FAILURE(ExpectFramedPictureAndCleanClose(what));
    }
}

// Started 0 to 300 ms after the program: fluxbox and awesome while SDL asks
// for the focus, openbox and icewm while their start may drop the first map
// request. One run each, three for openbox within 80 ms, where its start and
// the program's meet most often.
INSTANTIATE_TEST_SUITE_P(
    WindowManagers, LateWindowManager,
    ::testing::Values(
        LateStart{WindowManagerKind::Fluxbox, 0, 1}, LateStart{WindowManagerKind::Fluxbox, 30, 1},
        LateStart{WindowManagerKind::Fluxbox, 80, 1}, LateStart{WindowManagerKind::Fluxbox, 300, 1},
        LateStart{WindowManagerKind::Awesome, 0, 1}, LateStart{WindowManagerKind::Awesome, 30, 1},
        LateStart{WindowManagerKind::Awesome, 80, 1}, LateStart{WindowManagerKind::Awesome, 300, 1},
        LateStart{WindowManagerKind::Icewm, 0, 1}, LateStart{WindowManagerKind::Icewm, 30, 1},
        LateStart{WindowManagerKind::Icewm, 80, 1}, LateStart{WindowManagerKind::Icewm, 300, 1},
        LateStart{WindowManagerKind::Openbox, 0, 3}, LateStart{WindowManagerKind::Openbox, 20, 3},
        LateStart{WindowManagerKind::Openbox, 30, 1}, LateStart{WindowManagerKind::Openbox, 40, 3},
        LateStart{WindowManagerKind::Openbox, 50, 3}, LateStart{WindowManagerKind::Openbox, 60, 3},
        LateStart{WindowManagerKind::Openbox, 80, 3},
        LateStart{WindowManagerKind::Openbox, 300, 1}),
    CaseName());

// What the program has presented so far, as the preloaded SDL interposer counts it.
class PresentCount
{
public:
    PresentCount() = default;
    PresentCount(const PresentCount &) = delete;
    PresentCount &operator=(const PresentCount &) = delete;

    // `run` with the interposer counting the program's presents.
    RunOptions Counting(RunOptions run) const
    {
        run.preload = CORVELLASYNE_SDL_INTERPOSER;
        run.environment = {{"CORVELLASYNE_PRESENTS", file_.Path()}};
        return run;
    }
    // The count, read while the program rewrites it: never less than read before.
    long Read()
    {
        long count = 0;
        std::istringstream(ReadWholeFile(file_.Path())) >> count;
        most_ = std::max(most_, count);
        return most_;
    }

private:
    TemporaryPath file_{"presents"};
    long most_ = 0;
};

// A rule that keeps the window hidden: the window manager takes it and does
// not map it until the user goes to it.
struct HidingRule {
    WindowManagerKind manager;
    WindowRule rule;
};

void PrintTo(const HidingRule &rule, std::ostream *out)
{
    *out << WindowManager::NameOf(rule.manager)
         << (rule.rule == WindowRule::Minimised ? " minimised" : " on the second workspace");
}

// Named after its window manager alone: each table holds one rule.
std::string CaseNameOf(const HidingRule &rule)
{
    return WindowManager::NameOf(rule.manager);
}

class HiddenByRule : public ProgramInXServer, public ::testing::WithParamInterface<HidingRule>
{
protected:
    HiddenByRule() { NeedsWindowManager(GetParam().manager); }

    // The window manager with its rule, and the program under it, counting
    // its presents; its window once the window manager has taken it.
    void StartHidden()
    {
        ASSERT_NO_FATAL_FAILURE(StartServer());
        ASSERT_NO_FATAL_FAILURE(StartWindowManager(GetParam().manager, GetParam().rule));
        ASSERT_NO_FATAL_FAILURE(Start(server_->ClientRun(presents_.Counting(ErrorsApart()))));
        ASSERT_NO_FATAL_FAILURE(WaitForManagedWindow());
    }

    // Watches for at least `least`, and until every pass has been presented:
    // the program runs on, and `hidden` says why the window is not hidden
    // as the rule keeps it (empty while it is).
    template <typename Hidden> void ExpectPassesWhileHidden(Clock::duration least, Hidden hidden)
    {
        const auto from = Clock::now();
        std::string shown;
        const bool watched = WaitWhileRunning(
            [&] {
                shown = hidden();
                return !shown.empty() ||
                       (Clock::now() - from >= least && presents_.Read() >= kPassCount);
            },
            kPictureDeadline, "every pass with the window kept hidden");
        ASSERT_TRUE(program_->Running()) << "while the rule kept its window hidden";
        ASSERT_EQ(shown, "")
            << "after " << std::chrono::duration_cast<milliseconds>(Clock::now() - from).count()
            << " ms";
        EXPECT_TRUE(watched) << "the passes stopped while the window was not shown";
        EXPECT_GE(presents_.Read(), kPassCount);
    }

    PresentCount presents_;
};

using WorkspaceRule = HiddenByRule;

// The window opens on the second workspace: the program's set-up goes on
// and it draws every pass while its window is not shown, for 25 s and more;
// going there shows the finished picture.
TEST_P(WorkspaceRule, PassesGoOnUnshownAndTheWorkspaceShowsThePicture)
{
    // Well past 20 s, a wait after which a program might give up.
    constexpr std::chrono::seconds kUnshown(25);
    ASSERT_NO_FATAL_FAILURE(StartHidden());
    EXPECT_TRUE(WaitWhileRunning([&] { return x_->Cardinal(window_, "_NET_WM_DESKTOP") == 1; },
                                 kWindowDeadline,
                                 "the window manager to put the window on the second "
                                 "workspace"));
    ASSERT_NO_FATAL_FAILURE(ExpectPassesWhileHidden(kUnshown, [&] {
        return std::string(x_->Viewable(window_) ? "the window was shown on this workspace" : "");
    }));

    ASSERT_TRUE(RunTool("wmctrl", {"-s", "1"}));
    ExpectFramedPictureAndCleanClose("on its workspace:");
}

INSTANTIATE_TEST_SUITE_P(
    WindowManagers, WorkspaceRule,
    ::testing::Values(HidingRule{WindowManagerKind::Openbox, WindowRule::OnSecondWorkspace},
                      HidingRule{WindowManagerKind::I3, WindowRule::OnSecondWorkspace}),
    CaseName());

using MinimiseRule = HiddenByRule;

// The window opens minimised, and stays so until the user restores it:
// the program does not undo the rule, and draws every pass meanwhile.
TEST_P(MinimiseRule, StaysMinimisedUntilRestoredThenShowsThePicture)
{
    constexpr std::chrono::seconds kStaysMinimised(5);
    ASSERT_NO_FATAL_FAILURE(StartHidden());
    ASSERT_TRUE(WaitWhileRunning([&] { return x_->WindowManagerState(window_) == IconicState; },
                                 kWindowDeadline, "the window manager to minimise the window"))
        << "WM_STATE is " << x_->WindowManagerState(window_);
    ASSERT_NO_FATAL_FAILURE(ExpectPassesWhileHidden(kStaysMinimised, [&] {
        if (x_->WindowManagerState(window_) != IconicState)
            return std::string("the window was taken out of its minimised state");
        return std::string(x_->Viewable(window_) ? "the minimised window was shown" : "");
    }));

    ASSERT_TRUE(RunTool("wmctrl", {"-a", kWindowTitle}));
    ExpectFramedPictureAndCleanClose("restored:");
}

INSTANTIATE_TEST_SUITE_P(
    WindowManagers, MinimiseRule,
    ::testing::Values(HidingRule{WindowManagerKind::Openbox, WindowRule::Minimised},
                      HidingRule{WindowManagerKind::Icewm, WindowRule::Minimised}),
    CaseName());

// A window manager that stalls (stopped, as a debugger or an overloaded
// machine stops it) from just after the program's start, for 25 s: slow
// is not failed, and once it goes on, the window appears.
class StalledWindowManager : public ProgramInXServer
{
protected:
    StalledWindowManager() { NeedsWindowManager(WindowManagerKind::Openbox); }
};

TEST_F(StalledWindowManager, TheWindowAppearsOnceItGoesOn)
{
    constexpr milliseconds kStallFrom(25);
    constexpr std::chrono::seconds kStall(25);
    ASSERT_NO_FATAL_FAILURE(StartServer());
    ASSERT_NO_FATAL_FAILURE(StartWindowManager(WindowManagerKind::Openbox));
    ASSERT_NO_FATAL_FAILURE(Start(server_->ClientRun(ErrorsApart())));
    std::this_thread::sleep_for(kStallFrom);
    ASSERT_EQ(kill(windowManager_->Pid(), SIGSTOP), 0);
    // Until the program ends, which it must not, or kStall has passed.
    const bool running = !program_->WaitForExit(kStall);
    ASSERT_EQ(kill(windowManager_->Pid(), SIGCONT), 0);
    ASSERT_TRUE(running) << "while the window manager was stopped, " << Printed();
    EXPECT_EQ(program_->Output(), "");

    ExpectFramedPictureAndCleanClose("once the window manager went on:");
}

// matchbox makes every window fill the screen below its title bar: the
// picture is stretched over the whole window, not left in a corner.
class SizedByTheWindowManager : public ProgramInXServer
{
protected:
    SizedByTheWindowManager() { NeedsWindowManager(WindowManagerKind::Matchbox); }
};

// Where the frame differs from the finished picture stretched over it,
// nearest pixel, at points spread over the whole picture; empty if nowhere.
// Each point is read at the middle of the block of window pixels its
// picture pixel covers, away from the block's edges, where which of two
// neighbours is drawn is the scaler's choice.
std::string StretchedPictureDifference(const Capture &frame)
{
    constexpr int kEvery = 16;
    const std::vector<std::uint32_t> &finished = FinishedPicture();
    for (int y = 0; y < kWindowHeight; y += (y + kEvery < kWindowHeight ? kEvery : 1)) {
        for (int x = 0; x < kWindowWidth; x += (x + kEvery < kWindowWidth ? kEvery : 1)) {
            const int shownX = static_cast<int>((x + 0.5) * frame.width / kWindowWidth);
            const int shownY = static_cast<int>((y + 0.5) * frame.height / kWindowHeight);
            const std::uint32_t expected = finished[static_cast<std::size_t>(x + y * kWindowWidth)];
            if (frame.At(shownX, shownY) != expected) {
                std::ostringstream difference;
                difference << "picture pixel (" << x << ", " << y << ") at window pixel (" << shownX
                           << ", " << shownY << ") of " << frame.width << " x " << frame.height
                           << ": 0x" << std::hex << frame.At(shownX, shownY) << ", not 0x"
                           << expected;
                return difference.str();
            }
        }
    }
    return {};
}

TEST_F(SizedByTheWindowManager, ThePictureFillsTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(StartServer());
    ASSERT_NO_FATAL_FAILURE(StartWindowManager(WindowManagerKind::Matchbox));
    ASSERT_NO_FATAL_FAILURE(Start(server_->ClientRun(ErrorsApart())));
    ASSERT_NO_FATAL_FAILURE(WaitForManagedWindow());
    ASSERT_TRUE(WaitWhileRunning([&] { return x_->Viewable(window_); }, kWindowDeadline,
                                 "the window shown"))
        << "the window was never shown";

    Capture last;
    std::string difference = "no frame of a window matchbox had sized";
    WaitWhileRunning(
        [&] {
            // Sized by matchbox, and as large as the picture at least.
            if (x_->Grab(window_, last) && last.width >= kWindowWidth &&
                last.height >= kWindowHeight &&
                (last.width != kWindowWidth || last.height != kWindowHeight))
                difference = StretchedPictureDifference(last);
            return difference.empty();
        },
        kPictureDeadline, "the stretched picture", kPacedLook);
    RecordProperty("window_size", std::to_string(last.width) + "x" + std::to_string(last.height));
    ASSERT_EQ(difference, "") << "the finished picture never filled the window";

    x_->SendDeleteWindow(window_);
    ExpectCleanExit("after the close request:");
}

}  // namespace
