// SPDX-License-Identifier: MIT
// Every desktop of the tests' own, one header each, each started on an X
// server of the test's own (sway on none) and stopped with it; and the X
// tools the tests drive them with. For a test that wants them all.
#ifndef CORVELLASYNE_TESTS_DESKTOP_H
#define CORVELLASYNE_TESTS_DESKTOP_H

#include "support/compositor.h"
#include "support/map_dropping_window_manager.h"
#include "support/sway.h"
#include "support/weston.h"
#include "support/window_manager.h"
#include "support/x_tools.h"

#endif
