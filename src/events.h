// SPDX-License-Identifier: MIT
// The program's view of SDL's event queue: whether the window was asked to
// close, whether its contents were lost, and the pause between turns.
#ifndef CORVELLASYNE_EVENTS_H
#define CORVELLASYNE_EVENTS_H

class CEvents
{
public:
    // SIGINT and SIGTERM, the terminal's and the session's close. Until
    // WatchCloseRequests they end the program at once, with status 0 and
    // nothing printed, as a close during the refinement does: setting up
    // may wait on the window system, and nothing looks at the queue before
    // the first pass. A signal ignored at start (a script's `&`) stays
    // ignored; one blocked in the inherited mask is unblocked. Called first,
    // before SDL is up.
    void EndAtOnceOnSignals();
    // From here on the queue is watched: SDL queues only what Poll looks at,
    // the close request and what asks for the window to be drawn again (its
    // exposure, a change of its size), and throws the rest away, also what
    // was queued already; SIGINT and SIGTERM become a close request that the
    // next Poll sees. Called once set-up is over.
    void WatchCloseRequests();
    // Takes at most one event from the queue and drops all but the close
    // request and what asks for the window to be drawn again. A lost
    // connection to the window system, which SDL passes off as a close
    // request, fails as "CSDL::PollEvent".
    void Poll();
    void Delay(unsigned ms);
    bool QuitRequested();
    bool WindowExposed();
    void ClearWindowExposed();

private:
    // Poll's check: fails, as the poll, where the window system's
    // connection has gone.
    void FailIfTheConnectionIsLost();

    // Only Poll sets them (and WatchCloseRequests a close request it could
    // not queue again), and the accessors above are how the program reads
    // them: private, so that nothing else can clear a close request.
    bool quit = false;     // once set, never cleared
    bool exposed = false;  // the window must be drawn again
};

extern CEvents events;

#endif
