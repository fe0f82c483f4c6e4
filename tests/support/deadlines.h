// SPDX-License-Identifier: MIT
// How long the tests and tools wait for the program. Generous, for a loaded
// two-core machine (and wine's start-up): they bound a wait, they do not
// measure anything.
#ifndef CORVELLASYNE_TESTS_DEADLINES_H
#define CORVELLASYNE_TESTS_DEADLINES_H

#include <chrono>

constexpr std::chrono::seconds kWindowDeadline(60);
constexpr std::chrono::seconds kPictureDeadline(180);
constexpr std::chrono::seconds kExitDeadline(60);
constexpr std::chrono::seconds kRepaintDeadline(30);

#endif
