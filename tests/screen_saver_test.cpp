// SPDX-License-Identifier: MIT
// The finished picture lets the screen blank and the session lock, as any
// other window does: on X11 the server's idle time is never reset, on
// Wayland (sway) no idle inhibitor is held. A user's own
// SDL_VIDEO_ALLOW_SCREENSAVER=0 still keeps the screen on, and the same
// checks see it kept on.
// program_in_x_server.h brings GoogleTest in before Xlib, whose macros would break it.
#include "support/program_in_x_server.h"

#include "support/case_name.h"
#include "support/program_run.h"
#include "support/sway.h"

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The X server's idle time: how long since its last input, in ms.
constexpr PackagedProgram kXprintidle{"xprintidle", "xprintidle"};

// SDL resets the X screen saver every 30 s while it keeps the screen on:
// an idle time past this means that no reset came.
constexpr long kPastAReset = 35000;
// How long the idle time is watched from the finished picture on, for it to
// pass kPastAReset or to be reset: loose, for a loaded machine.
constexpr std::chrono::seconds kIdleDeadline(60);
// Between two readings of the idle time.
constexpr std::chrono::milliseconds kReadAgain(500);

// How the program is started: as it is, or with the user's own setting
// that keeps the screen on.
struct ScreenSaverCase : NamedCase {
    // Both read through GetParam(), which cppcheck does not follow.
    // cppcheck-suppress unusedStructMember
    std::vector<EnvironmentChange> environment;
    // Whether the screen is to be kept on: reset, or an inhibitor held.
    // cppcheck-suppress unusedStructMember
    bool keptOn;
};

const ScreenSaverCase kCases[] = {
    {"AsItIs", {}, false},
    {"KeptOnByTheUser", {{"SDL_VIDEO_ALLOW_SCREENSAVER", "0"}}, true},
};

// In an Xvfb whose screen saver is on, as a desktop's is, and starts after a
// minute of idleness (`-s 1`): later than the test looks.
class XScreenSaver : public ProgramInXServer, public ::testing::WithParamInterface<ScreenSaverCase>
{
protected:
    XScreenSaver() { Needs({kXprintidle}); }

    // The server's idle time in ms; -1 if xprintidle failed (and a failure says why).
    long IdleTime()
    {
        std::string output;
        const int status = RunToEnd(kXprintidle.name, {}, {{"DISPLAY", server_->Display()}},
                                    kWindowDeadline, &output);
        EXPECT_EQ(status, 0) << "xprintidle failed:\n" << output;
        return status == 0 ? std::strtol(output.c_str(), nullptr, 10) : -1;
    }
};

TEST_P(XScreenSaver, IdleTimeResetOnlyAsTheUserSays)
{
    ASSERT_NO_FATAL_FAILURE(StartServer({"-s", "1"}));
    RunOptions run;
    run.environment = GetParam().environment;
    ASSERT_NO_FATAL_FAILURE(StartAndFindWindow(run));
    ASSERT_TRUE(WaitUntilWaiting()) << "the program never got to wait with its picture";

    // No input reaches the server: its idle time only grows, unless the
    // program resets it.
    long first = IdleTime();
    long last = first;
    bool reset = false;
    WaitWhileRunning(
        [&] {
            const long now = IdleTime();
            reset = now >= 0 && now < last;
            last = now;
            return now < 0 || reset || now > kPastAReset;
        },
        kIdleDeadline, "the idle time past 35 s or reset", kReadAgain);
    ASSERT_GE(last, 0);
    ASSERT_TRUE(program_->Running()) << "the program ended while it waited";
    if (GetParam().keptOn) {
        EXPECT_TRUE(reset) << "the idle time was never reset: it went from " << first << " ms to "
                           << last << " ms";
    } else {
        EXPECT_FALSE(reset) << "the idle time was reset to " << last << " ms";
        EXPECT_GT(last, kPastAReset)
            << "the idle time went from " << first << " ms to " << last << " ms, no further";
    }

    x_->SendDeleteWindow(window_);
    ExpectCleanExit("after the close request:");
}

INSTANTIATE_TEST_SUITE_P(Xvfb, XScreenSaver, ::testing::ValuesIn(kCases), CaseName());

// On sway, reached as SDL reaches Wayland by itself: no X display, no
// driver named.
class WaylandIdleInhibitor : public ProgramRun,
                             public ::testing::WithParamInterface<ScreenSaverCase>
{
protected:
    WaylandIdleInhibitor() { Needs(Sway::kPrograms); }

    // The fixture's (StartPart).
    Sway *sway_ = nullptr;
};

// The number of times `text` holds `part`.
int Count(const std::string &text, const std::string &part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST_P(WaylandIdleInhibitor, HeldOnlyAsTheUserSays)
{
    ASSERT_NO_FATAL_FAILURE(StartPart(sway_));
    // A skip is no fatal failure: it ends the test here.
    if (IsSkipped())
        return;
    RunOptions run;
    run.environment = GetParam().environment;
    ASSERT_NO_FATAL_FAILURE(Start(sway_->ClientRun(run)));
    ASSERT_TRUE(WaitForPictureOn(*sway_, sway_->ScreenName(), kPictureDeadline))
        << "sway never showed the finished picture, pixel for pixel";

    // The program's is the only window: what the tree says of idleness is
    // said of it.
    std::string tree;
    ASSERT_EQ(sway_->Message({"-t", "get_tree"}, &tree), 0) << tree;
    EXPECT_EQ(Count(tree, "\"app_id\": "), 1) << tree;
    EXPECT_EQ(Count(tree, "\"app_id\": \"corvellasyne\""), 1) << tree;
    const bool keptOn = GetParam().keptOn;
    EXPECT_EQ(Count(tree, std::string("\"inhibit_idle\": ") + (keptOn ? "true" : "false")), 1)
        << tree;
    EXPECT_EQ(Count(tree, std::string("\"application\": ") + (keptOn ? "\"enabled\"" : "\"none\"")),
              1)
        << tree;

    std::string killed;
    EXPECT_EQ(sway_->Message({"[app_id=\"corvellasyne\"]", "kill"}, &killed), 0) << killed;
    ExpectCleanExit("after swaymsg kill:");
    EXPECT_EQ(program_->Errors(), "") << "on standard error";
}

INSTANTIATE_TEST_SUITE_P(Sway, WaylandIdleInhibitor, ::testing::ValuesIn(kCases), CaseName());

}  // namespace
