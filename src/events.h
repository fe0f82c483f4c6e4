// The program's view of SDL's event queue: whether the window was asked to
// close, and the pause between turns.
#ifndef CORVELLASYNE_EVENTS_H
#define CORVELLASYNE_EVENTS_H

class CEvents
{
public:
    bool quit = false;  // once set, never cleared

    // Takes at most one event from the queue; all but the close request are dropped.
    void Poll();
    void Delay(unsigned ms);
    bool QuitRequested();
};

extern CEvents events;

#endif
