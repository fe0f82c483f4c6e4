// SPDX-License-Identifier: MIT
// Checks the window of a program that something else started in an X server,
// such as the Windows build under wine (tests/windows), against
// what this machine's own build computes:
//
//   check_window finished DISPLAY PID CLOSE-COMMAND...
//     waits for the window to show the finished picture in every pixel, then
//     runs CLOSE-COMMAND and waits for process PID to end;
//   check_window refining DISPLAY PID CLOSE-COMMAND...
//     waits for the window to show the first passes of the refinement, runs
//     CLOSE-COMMAND and watches the window until PID has ended: no frame may
//     show the finished picture on the way.
//
// Exit status 0 when the check holds; otherwise 1, with what was seen (the
// first pixel that differs) on standard error. PID's exit status is for the
// caller to check.
#include "support/colour.h"
#include "support/deadlines.h"
#include "support/finished_picture.h"
#include "support/frame_progress.h"
#include "support/known_pixels.h"
#include "support/process.h"
#include "support/wait_until.h"
#include "support/watch.h"
#include "support/x_connection.h"

#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

// The whole refinement takes a few seconds: a complete but wrong picture
// unchanged this long is the last one.
constexpr std::chrono::seconds kSettledPicture(15);
// The close request must reach the program well before its last pass: at 50 ms
// a pass, this leaves it more than a second and a half.
constexpr int kMostPassesBeforeClosing = 32;

// The caller's child, not ours: it has ended when it is gone or a zombie.
bool ProcessRunning(pid_t pid)
{
    if (kill(pid, 0) != 0)
        return false;
    const std::string stat = ReadWholeFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t end = stat.rfind(')');
    return end == std::string::npos || stat.compare(end, 3, ") Z") != 0;
}

bool RunCloseCommand(const std::vector<std::string> &command, const std::string &display)
{
    std::string output;
    if (RunToEnd(command.front(), std::vector<std::string>(command.begin() + 1, command.end()),
                 {{"DISPLAY", display}}, kExitDeadline, &output) != 0) {
        std::fprintf(stderr, "%s failed:\n%s", command.front().c_str(), output.c_str());
        return false;
    }
    return true;
}

bool WaitForEnd(pid_t pid)
{
    const Waited ended = WaitUntil([pid] { return !ProcessRunning(pid); }, kExitDeadline,
                                   "the program to end after the close request");
    if (!ended)
        std::fprintf(stderr, "%s\n", ended.Failure().c_str());
    return static_cast<bool>(ended);
}

bool CheckFinished(XConnection &x, pid_t pid, const std::vector<std::string> &close,
                   const std::string &display)
{
    Window window = None;
    Capture frame;
    // A picture that has every pass drawn and then stays the same for a while
    // is all the program will show: no need to wait out the deadline.
    std::vector<std::uint32_t> previous;
    auto sameSince = std::chrono::steady_clock::now();
    bool settled = false;
    const bool finished = WatchWindowWhile(
        x, [pid] { return ProcessRunning(pid); }, window, kPictureDeadline, kLookAgain, frame,
        [&](const Capture &shown) {
            if (FirstDifference(shown).empty())
                return true;
            const auto now = std::chrono::steady_clock::now();
            if (shown.pixels != previous || !ShowsEverySubGrid(shown)) {
                previous = shown.pixels;
                sameSince = now;
            }
            settled = now - sameSince > kSettledPicture;
            return settled;
        });
    if (!finished || settled) {
        const char *why = "the program ended";
        if (settled)
            why = "it has stopped changing";
        else if (ProcessRunning(pid))
            why = "timed out";
        std::fprintf(stderr, "the finished picture never appeared (%s); last frame: %s\n", why,
                     frame.pixels.empty() ? "none" : FirstDifference(frame).c_str());
        return false;
    }
    // The whole frame equals this machine's picture; the pixels known without
    // the pass catch a fault that both share.
    for (const KnownPixel &known : KnownPixels()) {
        const CColor shown = frame.ColourAt(known.x, known.y);
        if (shown != known.colour) {
            std::cerr << "pixel (" << known.x << ", " << known.y << ") shows " << shown
                      << ", expected " << known.colour << " (" << known.why << ")\n";
            return false;
        }
    }
    std::printf("the finished window equals this machine's picture in all %d x %d pixels\n",
                kWindowWidth, kWindowHeight);
    return RunCloseCommand(close, display) && WaitForEnd(pid);
}

bool CheckRefining(XConnection &x, pid_t pid, const std::vector<std::string> &close,
                   const std::string &display)
{
    Window window = None;
    Capture frame;
    int passes = -1;
    const bool refining = WatchWindowWhile(
        x, [pid] { return ProcessRunning(pid); }, window, kPictureDeadline, kNoPause, frame,
        [&](const Capture &shown) {
            passes = PassesShown(shown);
            return passes >= 1 || ShowsEverySubGrid(shown);
        });
    if (!refining || passes < 1 || passes > kMostPassesBeforeClosing) {
        const std::string shown =
            passes >= 0 ? std::to_string(passes) + " passes" : FirstDifference(frame);
        std::fprintf(stderr, "no early pass of the picture was seen (last frame: %s)\n",
                     shown.c_str());
        return false;
    }
    std::printf("closing the window after %d passes\n", passes);
    if (!RunCloseCommand(close, display))
        return false;
    int mostPasses = passes;
    WatchWindowWhile(
        x, [pid] { return ProcessRunning(pid); }, window, kExitDeadline, kNoPause, frame,
        [&](const Capture &shown) {
            mostPasses = std::max(mostPasses, PassesShown(shown));
            return false;
        });
    if (!WaitForEnd(pid))
        return false;
    if (mostPasses == kPassCount) {
        std::fprintf(stderr, "the picture was finished after the close request\n");
        return false;
    }
    std::printf("the program ended with %d passes shown at most\n", mostPasses);
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    // What was seen (standard output) and what went wrong (standard error)
    // reach the log in the order they happened.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() < 4 || (arguments[0] != "finished" && arguments[0] != "refining")) {
        std::fprintf(stderr, "usage: %s finished|refining DISPLAY PID CLOSE-COMMAND...\n", argv[0]);
        return 2;
    }
    const std::string &display = arguments[1];
    char *end = nullptr;
    const long number = std::strtol(arguments[2].c_str(), &end, 10);
    if (*end != '\0' || number <= 0) {
        std::fprintf(stderr, "not a process id: %s\n", arguments[2].c_str());
        return 2;
    }
    const auto pid = static_cast<pid_t>(number);
    const std::vector<std::string> close(arguments.begin() + 3, arguments.end());
    XConnection x(display);
    if (!x.Connected()) {
        std::fprintf(stderr, "cannot open display %s\n", display.c_str());
        return 1;
    }
    const bool holds = arguments[0] == "finished" ? CheckFinished(x, pid, close, display)
                                                  : CheckRefining(x, pid, close, display);
    return holds ? 0 : 1;
}
