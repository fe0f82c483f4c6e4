// SPDX-License-Identifier: MIT
#include "events.h"

#include "csdl.h"
#include "window_system.h"

#include <signal.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

CEvents events;

namespace {

// Written by the signal handler, read by the program: the types a handler
// may touch.
volatile std::sig_atomic_t watching = 0;
volatile std::sig_atomic_t closeSignalled = 0;

extern "C" void OnCloseSignal(int /*signal*/)
{
    // _Exit is safe in a handler; nothing is buffered yet, nothing printed.
    if (watching == 0)
        std::_Exit(0);
    closeSignalled = 1;
}

// The window must be drawn again: the window system lost its contents, or
// its size changed (a window manager may give it a size of its own; the
// renderer then stretches the picture over it).
bool MustDrawAgain(const SDL_Event &event)
{
    return event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                             event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED);
}

bool IsWatched(const SDL_Event &event)
{
    return event.type == SDL_QUIT || MustDrawAgain(event);
}

// A signal ignored when the program started stays ignored: whoever started
// it so (a shell script, with `&`) asked that a Ctrl+C meant for them leave
// the program running.
bool IgnoredAtStart(int number)
{
#if defined(_WIN32)
    static_cast<void>(number);
    return false;  // nothing is inherited there
#else
    struct sigaction current {
    };
    return sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
#endif
}

// A signal blocked in the mask the program inherited would wait, pending,
// for good: a service's stop or a logout would end it only with SIGKILL.
// Closing is the program's to handle, so its close signals are let through.
void Unblock(int number)
{
#if defined(_WIN32)
    static_cast<void>(number);  // no signal masks there
#else
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, number);
    // Called before SDL starts any thread: the mask is still the process's.
    static_cast<void>(sigprocmask(SIG_UNBLOCK, &signals, nullptr));
#endif
}

extern "C" int KeepWatchedEvents(void * /*userdata*/, SDL_Event *event)
{
    return IsWatched(*event) ? 1 : 0;
}

}  // namespace

void CEvents::EndAtOnceOnSignals()
{
    // SDL's own handlers would only note the signal for its next look at the
    // queue, which a set-up stuck in the window system never reaches. The
    // hint's false, where the environment sets it, is dropped: the user's
    // setting comes first.
    static_cast<void>(sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"));
    for (const int number : {SIGINT, SIGTERM}) {
        if (IgnoredAtStart(number))
            continue;
        static_cast<void>(std::signal(number, OnCloseSignal));
        Unblock(number);
    }
}

void CEvents::WatchCloseRequests()
{
    // Poll takes one event a turn, 20 a second. A pointer moved over the
    // window makes hundreds a second, and each crossing of its edge and
    // each change of focus one more: queued, they would hold the close
    // request back for as long as they took to come out one by one. SDL
    // still follows the pointer and the keyboard; of what the filter drops,
    // SDL's own event watchers see nothing either, and the renderer follows
    // the window's size through one: so a size change is kept, and Poll
    // draws the window again for it. A window's close becomes SDL_QUIT
    // whatever the filter does with the window event.
    //
    // Setting a filter empties the queue: what is there already is taken
    // out first and what the filter keeps goes back in, in its order, so
    // that a close request made during set-up is not lost.
    std::vector<SDL_Event> kept;
    SDL_Event event;
    while (sdl.PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
        if (IsWatched(event))
            kept.push_back(event);
    }
    sdl.SetEventFilter(KeepWatchedEvents, nullptr);
    for (SDL_Event &watched : kept) {
        // The queue was emptied just now, and the filter keeps what it put
        // back; should SDL still find no memory for it, a close request is
        // kept here instead of lost.
        if (sdl.PushEvent(&watched) != 1 && watched.type == SDL_QUIT)
            quit = true;
    }
    watching = 1;
}

void CEvents::Poll()
{
    // A signal is a close request like the window's, seen at the same look
    // at the queue as SDL's own handler would have made it.
    if (closeSignalled != 0)
        quit = true;
    // A Wayland compositor that has gone reaches SDL as a close request, as
    // if the user had closed the window: the run would end with status 0, a
    // failure reported as success. So it is looked for after a close, and
    // before SDL is asked, for a loss SDL read in a poll that took no event.
    FailIfTheConnectionIsLost();
    SDL_Event event;
    if (sdl.PollEvent(&event) == 0)
        return;
    if (event.type == SDL_QUIT) {
        FailIfTheConnectionIsLost();
        quit = true;
    }
    // Without a compositor nobody keeps a copy of a covered window: when it
    // shows again, the window system asks us to draw it anew.
    if (MustDrawAgain(event))
        exposed = true;
}

void CEvents::FailIfTheConnectionIsLost()
{
    const std::string lost = windowSystem.LostConnection();
    if (lost.empty())
        return;
    // The loss is the poll's failure, and is told as SDL's own would be.
    sdl.SetError(lost.c_str());
    sdl.Error("CSDL::PollEvent");
}

void CEvents::Delay(unsigned ms)
{
    sdl.Delay(ms);
}

bool CEvents::QuitRequested()
{
    return quit;
}

bool CEvents::WindowExposed()
{
    return exposed;
}

void CEvents::ClearWindowExposed()
{
    exposed = false;
}
