// SPDX-License-Identifier: MIT
// What a desktop of the test's own that did not start (desktop_process.h)
// means for the test, said in one place for every fixture that starts one.
#ifndef CORVELLASYNE_TESTS_DESKTOP_STARTED_H
#define CORVELLASYNE_TESTS_DESKTOP_STARTED_H

#include <gtest/gtest.h>

#include "support/desktop_process.h"

// Skipped where the desktop cannot run here at all (the caller then
// returns, as after any skip); failed, with all it printed, where it did
// not get ready.
inline void ExpectStarted(const DesktopProcess &desktop)
{
    if (!desktop.CannotRun().empty())
        GTEST_SKIP() << desktop.CannotRun();
    ASSERT_TRUE(desktop.Ready()) << desktop.WhyNotReady();
}

#endif
