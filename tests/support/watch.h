// SPDX-License-Identifier: MIT
// Watching the program's window frame by frame, for the tests and the tools
// that run the program in an X server.
#ifndef CORVELLASYNE_TESTS_WATCH_H
#define CORVELLASYNE_TESTS_WATCH_H

#include "support/capture.h"
#include "support/deadlines.h"
#include "support/process.h"
#include "support/wait_until.h"
#include "support/x_connection.h"

#include <chrono>
#include <thread>

// The window's next frame, in `frame`. The window may be replaced while the
// renderer sets up, or be gone with the program, so a failed capture looks
// it up again, a short look later rather than at once, and is false;
// `window` follows the one found.
inline bool NextFrame(XConnection &x, Window &window, Capture &frame)
{
    if (x.Grab(window, frame))
        return true;
    window = x.FindProgramWindow();
    std::this_thread::sleep_for(kLookAgain);
    return false;
}

// Captures the program's window, `pause` apart, until `accept(frame)` holds,
// the deadline passes or `running()` turns false (WaitWhile); the last
// frame stays in `frame`.
template <typename Running, typename Accept>
bool WatchWindowWhile(XConnection &x, Running running, Window &window,
                      std::chrono::milliseconds deadline, std::chrono::milliseconds pause,
                      Capture &frame, Accept accept)
{
    return static_cast<bool>(WaitWhile(
        "the program", running, [&] { return NextFrame(x, window, frame) && accept(frame); },
        deadline, "a frame of the program's window", pause));
}

// The same while a program the tool started runs.
template <typename Accept>
bool WatchWindow(XConnection &x, ChildProcess &program, Window &window,
                 std::chrono::milliseconds deadline, std::chrono::milliseconds pause,
                 Capture &frame, Accept accept)
{
    return WatchWindowWhile(
        x, [&program] { return program.Running(); }, window, deadline, pause, frame, accept);
}

#endif
