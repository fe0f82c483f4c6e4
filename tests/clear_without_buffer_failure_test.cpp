// SPDX-License-Identifier: MIT
// The checked calls that only CScreen::Clear without a buffer makes, which
// the program never does: each made to fail in the test's own process. The
// SDL interposer (inject/sdl_interposer.c) is linked ahead of SDL, so the
// real SDL runs and only the chosen call fails.
#include "csdl.h"
#include "support/dummy_video_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace {

// A hidden window of SDL's dummy driver with its software renderer: no display needed.
class CheckedCall : public DummyVideoFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DummyVideoFixture::SetUp());
        ASSERT_NO_FATAL_FAILURE(OpenWindow(64, 64));
        ASSERT_NO_FATAL_FAILURE(OpenSoftwareRenderer());
    }

    // In the death test's child: `function` fails on its next call, and the
    // failure line, meant for standard output, goes where the death test reads.
    static void FailNext(const char *function)
    {
        setenv("CORVELLASYNE_FAIL_FUNCTION", function, 1);
        setenv("CORVELLASYNE_FAIL_CALL", "1", 1);
        dup2(STDERR_FILENO, STDOUT_FILENO);
    }
};

TEST_F(CheckedCall, SetRenderDrawColorPassesOnWhatSdlSaysAndFailsWithItsOwnName)
{
    EXPECT_EQ(sdl.SetRenderDrawColor(renderer_, 1, 2, 3, 255), 0);
    EXPECT_EXIT(
        {
            FailNext("SDL_SetRenderDrawColor");
            sdl.SetRenderDrawColor(renderer_, 1, 2, 3, 255);
        },
        ::testing::ExitedWithCode(1),
        "^Error in CSDL::SetRenderDrawColor : injected failure of SDL_SetRenderDrawColor, "
        "call [0-9]+\n$");
}

TEST_F(CheckedCall, RenderClearPassesOnWhatSdlSaysAndFailsWithItsOwnName)
{
    EXPECT_EQ(sdl.RenderClear(renderer_), 0);
    EXPECT_EXIT(
        {
            FailNext("SDL_RenderClear");
            sdl.RenderClear(renderer_);
        },
        ::testing::ExitedWithCode(1),
        "^Error in CSDL::RenderClear : injected failure of SDL_RenderClear, call [0-9]+\n$");
}

}  // namespace
