// SPDX-License-Identifier: MIT
// The GoogleTest fixture of the tests that need SDL's video but no display:
// SDL's "dummy" video driver, and on it a window of the test's own with SDL's
// software renderer if the test asks for one. The window, the renderer and
// SDL itself go with the fixture, so a derived fixture's members that
// still need SDL (the program's screen) go before them.
//
//   void SetUp() override  // in a fixture derived from DummyVideoFixture
//   {
//       ASSERT_NO_FATAL_FAILURE(DummyVideoFixture::SetUp());
//       ASSERT_NO_FATAL_FAILURE(OpenWindow(64, 64));
//   }
#ifndef CORVELLASYNE_TESTS_DUMMY_VIDEO_FIXTURE_H
#define CORVELLASYNE_TESTS_DUMMY_VIDEO_FIXTURE_H

#include "support/sdl_started.h"

#include <SDL.h>
#include <gtest/gtest.h>

class DummyVideoFixture : public ::testing::Test
{
protected:
    ~DummyVideoFixture() override;
    DummyVideoFixture() = default;
    DummyVideoFixture(const DummyVideoFixture &) = delete;
    DummyVideoFixture &operator=(const DummyVideoFixture &) = delete;
    // SDL's video started.
    void SetUp() override;

    // A window of `width` x `height` in window_, hidden unless `flags` say otherwise.
    void OpenWindow(int width, int height, Uint32 flags = SDL_WINDOW_HIDDEN);
    // SDL's software renderer for that window, in renderer_.
    void OpenSoftwareRenderer();

    // Null once the test has handed them on to an owner that destroys them
    // (the program's screen).
    SDL_Window *window_ = nullptr;
    SDL_Renderer *renderer_ = nullptr;

private:
    // Quit after the window and the renderer are destroyed.
    const SdlStarted sdl_{SDL_INIT_VIDEO, "dummy"};
};

#endif
