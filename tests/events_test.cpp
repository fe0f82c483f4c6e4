// SPDX-License-Identifier: MIT
// Polling SDL's real event queue; SDL runs it without any display.
#include "events.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

class EventQueue : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
    void TearDown() override { SDL_Quit(); }

    static void Push(Uint32 type)
    {
        SDL_Event event{};
        event.type = type;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    CEvents events_;
};

TEST_F(EventQueue, StartsWithoutQuitAndAnEmptyPollChangesNothing)
{
    EXPECT_FALSE(events_.QuitRequested());
    events_.Poll();
    EXPECT_FALSE(events_.QuitRequested());
}

TEST_F(EventQueue, TakesOneEventAPollSoAQuitBehindAMotionComesNext)
{
    Push(SDL_MOUSEMOTION);
    Push(SDL_QUIT);
    events_.Poll();
    EXPECT_FALSE(events_.QuitRequested()) << "the motion is dropped";
    events_.Poll();
    EXPECT_TRUE(events_.QuitRequested()) << "the quit behind it is seen by the next poll";
}

TEST_F(EventQueue, QuitStaysSet)
{
    Push(SDL_QUIT);
    events_.Poll();
    Push(SDL_MOUSEMOTION);
    events_.Poll();
    events_.Poll();
    EXPECT_TRUE(events_.QuitRequested());
}

TEST_F(EventQueue, RemembersAnExposureAndLeavesQuitAlone)
{
    SDL_Event exposure{};
    exposure.type = SDL_WINDOWEVENT;
    exposure.window.event = SDL_WINDOWEVENT_EXPOSED;
    ASSERT_EQ(SDL_PushEvent(&exposure), 1) << SDL_GetError();
    EXPECT_FALSE(events_.WindowExposed());
    events_.Poll();
    EXPECT_TRUE(events_.WindowExposed());
    EXPECT_FALSE(events_.QuitRequested());
    events_.Poll();
    EXPECT_TRUE(events_.WindowExposed()) << "stays until the driver has repainted";
    events_.ClearWindowExposed();
    EXPECT_FALSE(events_.WindowExposed());
}

TEST_F(EventQueue, OtherWindowEventsAreNoExposure)
{
    for (Uint8 kind : {SDL_WINDOWEVENT_SHOWN, SDL_WINDOWEVENT_MOVED, SDL_WINDOWEVENT_RESIZED,
                       SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_CLOSE}) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = kind;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        events_.Poll();
        EXPECT_FALSE(events_.WindowExposed()) << "window event " << int(kind);
        EXPECT_FALSE(events_.QuitRequested()) << "window event " << int(kind);
    }
    // An exposure's number under another event type is no exposure either.
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.window.event = SDL_WINDOWEVENT_EXPOSED;
    ASSERT_EQ(SDL_PushEvent(&motion), 1) << SDL_GetError();
    events_.Poll();
    EXPECT_FALSE(events_.WindowExposed());
}

}  // namespace
