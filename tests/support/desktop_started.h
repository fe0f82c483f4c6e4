// SPDX-License-Identifier: MIT
// What a part of the test's desktop that did not start means for the test
// (an X server, a window manager, a compositor, weston, sway, a session
// without a display), said in one place for every part: each has Ready()
// and WhyNotReady(), and a desktop process (desktop_process.h) may say it
// cannot run here at all.
#ifndef CORVELLASYNE_TESTS_DESKTOP_STARTED_H
#define CORVELLASYNE_TESTS_DESKTOP_STARTED_H

#include <gtest/gtest.h>

#include "support/desktop_process.h"

#include <type_traits>

// Skipped where the part cannot run here at all (the caller then returns,
// as after any skip); failed, with all it printed, where it did not get ready.
template <typename Part> void ExpectStarted(const Part &part)
{
    if constexpr (std::is_base_of_v<DesktopProcess, Part>) {
        if (!part.CannotRun().empty())
            GTEST_SKIP() << part.CannotRun();
    }
    ASSERT_TRUE(part.Ready()) << part.WhyNotReady();
}

#endif
