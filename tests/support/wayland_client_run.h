// SPDX-License-Identifier: MIT
// A run of the program as a client of a Wayland compositor of the test's
// own (weston.h, sway.h), whose environment the compositor gives.
#ifndef CORVELLASYNE_TESTS_WAYLAND_CLIENT_RUN_H
#define CORVELLASYNE_TESTS_WAYLAND_CLIENT_RUN_H

#include "support/process.h"
#include "support/start_program.h"

#include <vector>

// With `compositor`'s environment and no X display: standard error apart
// and, in a sanitized build, its leaks not counted (start_program.h:
// LeaksNotCounted).
RunOptions WaylandClientRun(const std::vector<EnvironmentChange> &compositor);

#endif
