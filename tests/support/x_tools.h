// SPDX-License-Identifier: MIT
// The X tools the tests drive a desktop with, as a user's scripts and
// taskbars do.
#ifndef CORVELLASYNE_TESTS_X_TOOLS_H
#define CORVELLASYNE_TESTS_X_TOOLS_H

#include "support/process.h"

constexpr PackagedProgram kWmctrl{"wmctrl", "wmctrl"};
constexpr PackagedProgram kXdotool{"xdotool", "xdotool"};

#endif
