// SPDX-License-Identifier: MIT
// The GoogleTest fixture of the tests that need SDL's video but no display:
// SDL's "dummy" video driver, and on it a window of the test's own with SDL's
// software renderer if the test asks for one. The window, the renderer and
// SDL itself are gone again after each test.
//
//   void SetUp() override  // in a fixture derived from DummyVideoFixture
//   {
//       ASSERT_NO_FATAL_FAILURE(DummyVideoFixture::SetUp());
//       ASSERT_NO_FATAL_FAILURE(OpenWindow(64, 64));
//   }
#ifndef CORVELLASYNE_TESTS_DUMMY_VIDEO_FIXTURE_H
#define CORVELLASYNE_TESTS_DUMMY_VIDEO_FIXTURE_H

#include <SDL.h>
#include <gtest/gtest.h>

class DummyVideoFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A window of `width` x `height` in window_, hidden unless `flags` say otherwise.
    void OpenWindow(int width, int height, Uint32 flags = SDL_WINDOW_HIDDEN);
    // SDL's software renderer for that window, in renderer_.
    void OpenSoftwareRenderer();

    // Null once the test has handed them on to an owner that destroys them
    // (the program's screen).
    SDL_Window *window_ = nullptr;
    SDL_Renderer *renderer_ = nullptr;
};

#endif
