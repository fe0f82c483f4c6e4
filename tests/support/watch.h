// SPDX-License-Identifier: MIT
// Watching the program's window frame by frame, for the tests and the tools
// that run the program in an X server.
#ifndef CORVELLASYNE_TESTS_WATCH_H
#define CORVELLASYNE_TESTS_WATCH_H

#include "support/process.h"
#include "support/program_window.h"
#include "support/xsession.h"

#include <chrono>
#include <thread>

// Captures the program's window, `pause` apart, until `accept(frame)` holds,
// the deadline passes or `running()` turns false; the last frame stays in
// `frame`. The window may be replaced while the renderer sets up, or be gone
// with the program, so a failed capture looks it up again without waiting
// for it; `window` follows the one found.
template <typename Running, typename Accept>
bool WatchWindowWhile(XSession &x, Running running, Window &window,
                      std::chrono::milliseconds deadline, std::chrono::milliseconds pause,
                      Capture &frame, Accept accept)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end && running()) {
        if (!x.Grab(window, frame)) {
            window = x.FindWindow(kWindowTitle, kWindowWidth, kWindowHeight);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if (accept(frame))
            return true;
        std::this_thread::sleep_for(pause);
    }
    return false;
}

// The same while the program the test started runs.
template <typename Accept>
bool WatchWindow(XSession &x, ChildProcess &program, Window &window,
                 std::chrono::milliseconds deadline, std::chrono::milliseconds pause,
                 Capture &frame, Accept accept)
{
    return WatchWindowWhile(
        x, [&program] { return program.Running(); }, window, deadline, pause, frame, accept);
}

#endif
