// SPDX-License-Identifier: MIT
#include "support/dummy_video_fixture.h"

// Holds an SDL window and renderer for one test; SDL has to be started before the window is
// opened, and the window before its renderer. The member sdl_ goes only after this body has run.
DummyVideoFixture::~DummyVideoFixture()
{
    if (renderer_ != nullptr)
        SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr)
        SDL_DestroyWindow(window_);
}

void DummyVideoFixture::SetUp()
{
    ASSERT_EQ(sdl_.Failure(), "");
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
