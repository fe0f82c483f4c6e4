// SPDX-License-Identifier: MIT
// Polling SDL's real event queue; SDL runs it without any display.
#include "events.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

class EventQueue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
        // SDL marks the end of what a poll found with an event of its own,
        // which the next poll takes and reports as none: every event pushed
        // after a poll would wait a poll longer. The program ignores that
        // marker along with everything else it does not watch.
        SDL_EventState(SDL_POLLSENTINEL, SDL_IGNORE);
    }
    void TearDown() override { SDL_Quit(); }

    // Queues an event of `type`; `windowEvent` goes where a window event
    // says which it is, whatever the type.
    static void Push(Uint32 type, Uint8 windowEvent = 0)
    {
        SDL_Event event{};
        event.type = type;
        event.window.event = windowEvent;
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
    Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_EXPOSED);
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
        Push(SDL_WINDOWEVENT, kind);
        events_.Poll();
        EXPECT_FALSE(events_.WindowExposed()) << "window event " << int(kind);
        EXPECT_FALSE(events_.QuitRequested()) << "window event " << int(kind);
    }
    // An exposure's number under another event type is no exposure either.
    Push(SDL_MOUSEMOTION, SDL_WINDOWEVENT_EXPOSED);
    events_.Poll();
    EXPECT_FALSE(events_.WindowExposed());
}

// Once the program has said which events it keeps, a pointer's or a
// keyboard's events are thrown out of the queue, while the close request
// and the window's own events stay in it, in their order.
TEST_F(EventQueue, IgnoringTheUnwatchedKindsEmptiesTheQueueOfThemAlone)
{
    for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_KEYDOWN, SDL_MOUSEWHEEL,
                        SDL_FINGERMOTION, SDL_USEREVENT})
        Push(type);
    Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_EXPOSED);
    Push(SDL_MOUSEMOTION);
    Push(SDL_QUIT);

    events_.IgnoreUnwatchedEvents();
    events_.Poll();
    EXPECT_TRUE(events_.WindowExposed()) << "the first poll takes the exposure";
    EXPECT_FALSE(events_.QuitRequested());
    events_.Poll();
    EXPECT_TRUE(events_.QuitRequested()) << "the second takes the close request";
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 0);
}

// SDL's own pointer, as a window system's driver feeds it: no display is
// needed for that, SDL's dummy video driver has the same pointer.
class PointerOverAWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window_ = SDL_CreateWindow("pointer", 0, 0, 64, 64, 0);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override
    {
        if (window_ != nullptr)
            SDL_DestroyWindow(window_);
        SDL_Quit();
    }

    static int Queued(Uint32 type)
    {
        SDL_PumpEvents();
        return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, type, type);
    }

    SDL_Window *window_ = nullptr;
    CEvents events_;
};

TEST_F(PointerOverAWindow, MotionsNeverReachTheQueueOnceIgnored)
{
    SDL_WarpMouseInWindow(window_, 10, 10);
    SDL_WarpMouseInWindow(window_, 20, 20);
    ASSERT_GT(Queued(SDL_MOUSEMOTION), 0) << "SDL queues the pointer's motions at first";

    events_.IgnoreUnwatchedEvents();
    EXPECT_EQ(Queued(SDL_MOUSEMOTION), 0) << "the queued ones are gone";
    for (int i = 0; i < 100; ++i)
        SDL_WarpMouseInWindow(window_, i % 64, (i * 7) % 64);
    EXPECT_EQ(Queued(SDL_MOUSEMOTION), 0) << "and no new one comes";
    int x = 0;
    int y = 0;
    SDL_GetMouseState(&x, &y);
    EXPECT_EQ(x, 99 % 64) << "SDL still follows the pointer";
    EXPECT_EQ(y, (99 * 7) % 64);

    SDL_HideWindow(window_);
    EXPECT_GT(Queued(SDL_WINDOWEVENT), 0) << "the window's own events still come";
}

}  // namespace
