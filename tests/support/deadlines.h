// SPDX-License-Identifier: MIT
// How long the tests and tools wait for the program, and how long they pause
// between two looks at it. Generous, for a loaded two-core machine (and
// wine's start-up): they bound a wait, they do not measure anything.
#ifndef CORVELLASYNE_TESTS_DEADLINES_H
#define CORVELLASYNE_TESTS_DEADLINES_H

#include <chrono>

constexpr std::chrono::seconds kWindowDeadline(60);
constexpr std::chrono::seconds kPictureDeadline(180);
constexpr std::chrono::seconds kExitDeadline(60);
constexpr std::chrono::seconds kRepaintDeadline(30);
// For a server of the tests' own (Xvfb, openbox, picom, weston) to take clients.
constexpr std::chrono::seconds kServerDeadline(60);

// Every frame the X server gives: the fill-order and the close tests want
// to see each pass that was shown.
constexpr std::chrono::milliseconds kNoPause(0);
// Between two looks at a window, a file or a server on its way.
constexpr std::chrono::milliseconds kLookAgain(20);
// Between two captures that would otherwise take the CPU from a program
// that needs it (one under valgrind), or grab a whole screen.
constexpr std::chrono::milliseconds kPacedLook(50);
// How long another window covers the program's before it goes again.
constexpr std::chrono::milliseconds kCovered(300);

#endif
