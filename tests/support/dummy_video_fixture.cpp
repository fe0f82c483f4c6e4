// SPDX-License-Identifier: MIT
#include "support/dummy_video_fixture.h"

// Brings SDL's video up before each test and takes it down after it; in between, a test opens the
// window first and then a renderer on it.
void DummyVideoFixture::SetUp()
{
    // Set before SDL_Init, which chooses the video driver.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
}

void DummyVideoFixture::TearDown()
{
    // The renderer goes before the window it draws to, and both before SDL_Quit.
    if (renderer_ != nullptr)
        SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr)
        SDL_DestroyWindow(window_);
    renderer_ = nullptr;
    window_ = nullptr;
    SDL_Quit();
}

void DummyVideoFixture::OpenWindow(int width, int height, Uint32 flags)
{
    window_ = SDL_CreateWindow("test", 0, 0, width, height, flags);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
}

void DummyVideoFixture::OpenSoftwareRenderer()
{
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    ASSERT_NE(renderer_, nullptr) << SDL_GetError();
}
