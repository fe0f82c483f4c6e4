// SPDX-License-Identifier: MIT
// The program's view of SDL's event queue: whether the window was asked to
// close, whether its contents were lost, and the pause between turns.
#ifndef CORVELLASYNE_EVENTS_H
#define CORVELLASYNE_EVENTS_H

class CEvents
{
public:
    bool quit = false;     // once set, never cleared
    bool exposed = false;  // the window must be drawn again

    // Tells SDL to queue only the kinds of event Poll looks at, the close
    // request and the window's own events, and to throw away the rest, also
    // those already queued. Called once SDL is up, before the first Poll.
    void IgnoreUnwatchedEvents();
    // Takes at most one event from the queue and drops all but the close
    // request and the exposure of the window.
    void Poll();
    void Delay(unsigned ms);
    bool QuitRequested();
    bool WindowExposed();
    void ClearWindowExposed();
};

extern CEvents events;

#endif
