// SPDX-License-Identifier: MIT
// The checked calls that only CScreen::Clear without a buffer makes, which
// the program never does: each made to fail in the test's own process. The
// SDL interposer (inject/sdl_interposer.c) is linked ahead of SDL, so the
// real SDL runs and only the chosen call fails.
#include "csdl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace {

// A hidden window of SDL's dummy driver with its software renderer: no display needed.
class CheckedCall : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window_ = SDL_CreateWindow("test", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        ASSERT_NE(renderer_, nullptr) << SDL_GetError();
    }
    void TearDown() override
    {
        if (renderer_ != nullptr)
            SDL_DestroyRenderer(renderer_);
        if (window_ != nullptr)
            SDL_DestroyWindow(window_);
        SDL_Quit();
    }

    // In the death test's child: `function` fails on its next call, and the
    // failure line, meant for standard output, goes where the death test reads.
    static void FailNext(const char *function)
    {
        setenv("CORVELLASYNE_FAIL_FUNCTION", function, 1);
        setenv("CORVELLASYNE_FAIL_CALL", "1", 1);
        dup2(STDERR_FILENO, STDOUT_FILENO);
    }

    SDL_Window *window_ = nullptr;
    SDL_Renderer *renderer_ = nullptr;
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
