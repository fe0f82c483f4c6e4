// SPDX-License-Identifier: MIT
// Polling SDL's real event queue; SDL runs it without any display.
#include "events.h"

#include "support/dummy_video_fixture.h"
#include "support/sdl_started.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

class EventQueue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(sdl_.Failure(), "");
        // SDL marks the end of what a poll found with an event of its own,
        // which the next poll takes and reports as none: every event pushed
        // after a poll would wait a poll longer. The program ignores that
        // marker along with everything else it does not watch.
        SDL_EventState(SDL_POLLSENTINEL, SDL_IGNORE);
    }
    // Queues an event of `type`; `windowEvent` goes where a window event
    // says which it is, whatever the type.
    static void Push(Uint32 type, Uint8 windowEvent = 0)
    {
        ASSERT_TRUE(Offer(type, windowEvent)) << SDL_GetError();
    }
    // Offers SDL such an event, as the window system's driver does; whether
    // SDL queued it.
    static bool Offer(Uint32 type, Uint8 windowEvent = 0)
    {
        SDL_Event event{};
        event.type = type;
        event.window.event = windowEvent;
        return SDL_PushEvent(&event) == 1;
    }
    static int Queued()
    {
        return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    // SDL's event queue alone, no video.
    const SdlStarted sdl_{SDL_INIT_EVENTS};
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

// Once the program watches the queue, a pointer's or a keyboard's events
// are thrown out of it, while the close request and the exposure queued
// before stay in it, in their order.
TEST_F(EventQueue, WatchingEmptiesTheQueueOfAllButTheCloseRequestAndTheExposure)
{
    for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_KEYDOWN, SDL_MOUSEWHEEL,
                        SDL_FINGERMOTION, SDL_USEREVENT})
        Push(type);
    Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_ENTER);
    Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_EXPOSED);
    Push(SDL_MOUSEMOTION);
    Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED);
    Push(SDL_QUIT);

    events_.WatchCloseRequests();
    events_.Poll();
    EXPECT_TRUE(events_.WindowExposed()) << "the first poll takes the exposure";
    EXPECT_FALSE(events_.QuitRequested());
    events_.Poll();
    EXPECT_TRUE(events_.QuitRequested()) << "the second takes the close request";
    EXPECT_EQ(Queued(), 0);
}

// What the window system sends while the program runs: only the close
// request and the exposure reach the queue, so nothing else takes a turn.
// A crossing of the window's edge or a change of focus is a window event
// like the exposure, and must not come in with it.
TEST_F(EventQueue, OnceWatchingOnlyTheCloseRequestAndTheExposureAreQueued)
{
    events_.WatchCloseRequests();
    struct Case {
        const char *what;
        Uint32 type;
        Uint8 windowEvent;
        bool queued;
    };
    const Case cases[] = {
        {"pointer motion", SDL_MOUSEMOTION, 0, false},
        {"pointer entering", SDL_WINDOWEVENT, SDL_WINDOWEVENT_ENTER, false},
        {"pointer leaving", SDL_WINDOWEVENT, SDL_WINDOWEVENT_LEAVE, false},
        {"focus gained", SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED, false},
        {"focus lost", SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST, false},
        {"moved", SDL_WINDOWEVENT, SDL_WINDOWEVENT_MOVED, false},
        {"key", SDL_KEYDOWN, 0, false},
        {"exposure", SDL_WINDOWEVENT, SDL_WINDOWEVENT_EXPOSED, true},
        {"close request", SDL_QUIT, 0, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Offer(c.type, c.windowEvent), c.queued) << c.what;
        EXPECT_EQ(Queued(), c.queued ? 1 : 0) << c.what;
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    // Behind a hundred crossings the close request is the very next event.
    for (int i = 0; i < 100; ++i)
        Offer(SDL_WINDOWEVENT, i % 2 == 0 ? SDL_WINDOWEVENT_ENTER : SDL_WINDOWEVENT_LEAVE);
    Push(SDL_QUIT);
    events_.Poll();
    EXPECT_TRUE(events_.QuitRequested());
}

// SDL's own pointer, as a window system's driver feeds it: no display is
// needed for that, SDL's dummy video driver has the same pointer.
class PointerOverAWindow : public DummyVideoFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DummyVideoFixture::SetUp());
        ASSERT_NO_FATAL_FAILURE(OpenWindow(64, 64, 0));
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    static int Queued(Uint32 type)
    {
        SDL_PumpEvents();
        return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, type, type);
    }

    CEvents events_;
};

TEST_F(PointerOverAWindow, MotionsAndWindowEventsNeverReachTheQueueOnceWatching)
{
    SDL_WarpMouseInWindow(window_, 10, 10);
    SDL_WarpMouseInWindow(window_, 20, 20);
    ASSERT_GT(Queued(SDL_MOUSEMOTION), 0) << "SDL queues the pointer's motions at first";
    SDL_HideWindow(window_);
    SDL_ShowWindow(window_);
    ASSERT_GT(Queued(SDL_WINDOWEVENT), 0) << "and the window's showing and hiding";

    events_.WatchCloseRequests();
    EXPECT_EQ(Queued(SDL_MOUSEMOTION), 0) << "the queued ones are gone";
    EXPECT_EQ(Queued(SDL_WINDOWEVENT), 0);
    for (int i = 0; i < 100; ++i)
        SDL_WarpMouseInWindow(window_, i % 64, (i * 7) % 64);
    EXPECT_EQ(Queued(SDL_MOUSEMOTION), 0) << "and no new one comes";
    int x = 0;
    int y = 0;
    SDL_GetMouseState(&x, &y);
    EXPECT_EQ(x, 99 % 64) << "SDL still follows the pointer";
    EXPECT_EQ(y, (99 * 7) % 64);

    SDL_HideWindow(window_);
    SDL_ShowWindow(window_);
    EXPECT_EQ(Queued(SDL_WINDOWEVENT), 0) << "nor the window's showing and hiding";
    EXPECT_EQ(SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN, SDL_WINDOW_SHOWN)
        << "which SDL still follows";
}

// The window's size, changed by the window manager (matchbox makes every
// window fill the screen): SDL's renderer follows it through an event
// watcher of its own, which SDL runs only on the events the program's
// filter keeps; and the window must then be drawn again at its new size.
class WindowSizedByTheWindowSystem : public PointerOverAWindow
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PointerOverAWindow::SetUp());
        ASSERT_NO_FATAL_FAILURE(OpenSoftwareRenderer());
    }
};

TEST_F(WindowSizedByTheWindowSystem, ReachesTheRendererAndMeansDrawAgain)
{
    constexpr int kWidth = 200;
    constexpr int kHeight = 120;
    events_.WatchCloseRequests();
    // The dummy driver takes any size at once, and SDL says so with
    // SDL_WINDOWEVENT_SIZE_CHANGED, as the X11 driver does on the window
    // manager's ConfigureNotify.
    SDL_SetWindowSize(window_, kWidth, kHeight);
    SDL_Rect viewport{};
    SDL_RenderGetViewport(renderer_, &viewport);
    EXPECT_EQ(viewport.w, kWidth) << "the renderer did not follow the window's size";
    EXPECT_EQ(viewport.h, kHeight) << "the renderer did not follow the window's size";

    for (int i = 0; i < 10; ++i)
        SDL_WarpMouseInWindow(window_, i, i);
    EXPECT_EQ(Queued(SDL_MOUSEMOTION), 0) << "the pointer's motions are still kept out";
    EXPECT_FALSE(events_.WindowExposed());
    for (int polls = 0; polls < 4 && !events_.WindowExposed(); ++polls)
        events_.Poll();
    EXPECT_TRUE(events_.WindowExposed()) << "the size change did not ask for the window again";
    EXPECT_FALSE(events_.QuitRequested());
}

}  // namespace
