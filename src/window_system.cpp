// SPDX-License-Identifier: MIT
#include "window_system.h"

#include "csdl.h"

#include <string>

// Where the program was built with the window system's library as well as
// SDL with its driver for it.
#if defined(CORVELLASYNE_X11) && defined(SDL_VIDEO_DRIVER_X11)
#define CORVELLASYNE_ON_X11 1
#endif
#if defined(CORVELLASYNE_WAYLAND) && defined(SDL_VIDEO_DRIVER_WAYLAND)
#define CORVELLASYNE_ON_WAYLAND 1
#endif

#if defined(CORVELLASYNE_ON_X11) || defined(CORVELLASYNE_ON_WAYLAND)
// SDL's window-system information; on X11 it brings in Xlib's types.
#include <SDL_syswm.h>
#endif

#if defined(CORVELLASYNE_ON_WAYLAND)
#include <wayland-client.h>

#include <cstring>
#endif

CWindowSystem windowSystem;

#if defined(CORVELLASYNE_ON_X11)
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace {

// How often the watch looks at the window, and how many looks make the
// second between two requests to map it.
constexpr std::chrono::milliseconds kLookInterval(250);
constexpr int kLooksPerMapRequest = 4;

// While SDL waits for the window to be mapped, looks at it from a
// connection of its own (SDL's is busy waiting): asks again for the map
// while no window manager has the window, and once one has it, ends SDL's
// wait if the window stays unmapped. Made just before SDL is asked to show
// the window; destroyed once it has, which stops the watch and joins it.
class CMapWatch
{
public:
    CMapWatch(const char *display, Window window);
    ~CMapWatch();
    CMapWatch(const CMapWatch &) = delete;
    CMapWatch &operator=(const CMapWatch &) = delete;

private:
    void Watch();
    // Waits a look's interval; true once the watch is to stop.
    bool StopAfterALook();
    bool Managed(Display *connection, Atom wmState) const;
    bool Mapped(Display *connection) const;
    void EndSdlsWait(Display *connection) const;

    const std::string display;
    const Window window;
    std::mutex mutex;
    std::condition_variable stopped;
    bool stop = false;
    std::thread watch;
};

CMapWatch::CMapWatch(const char *display, Window window)
    : display(display), window(window), watch(&CMapWatch::Watch, this)
{
}

CMapWatch::~CMapWatch()
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    stopped.notify_one();
    watch.join();
}

void CMapWatch::Watch()
{
    Display *connection = XOpenDisplay(display.c_str());
    if (connection == nullptr)
        return;  // SDL's wait is then as SDL has it
    const Atom wmState = XInternAtom(connection, "WM_STATE", False);
    for (int look = 1; !StopAfterALook(); ++look) {
        if (Managed(connection, wmState)) {
            // The window manager's from here on: asking again now would
            // undo its choice (mapping a minimised window restores it).
            if (!Mapped(connection))
                EndSdlsWait(connection);
            break;
        }
        if (look % kLooksPerMapRequest == 0) {
            XMapRaised(connection, window);
            XFlush(connection);
        }
    }
    XCloseDisplay(connection);
}

bool CMapWatch::StopAfterALook()
{
    std::unique_lock<std::mutex> lock(mutex);
    return stopped.wait_for(lock, kLookInterval, [this] { return stop; });
}

bool CMapWatch::Managed(Display *connection, Atom wmState) const
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long left = 0;
    unsigned char *state = nullptr;
    const bool read = XGetWindowProperty(connection, window, wmState, 0, 1, False, wmState, &type,
                                         &format, &items, &left, &state) == Success;
    if (state != nullptr)
        XFree(state);
    if (read && type == wmState && items > 0)
        return true;
    // Not every window manager puts WM_STATE on a window it keeps on
    // another workspace (openbox does not); one that has put the window into
    // a frame of its own has taken it all the same.
    Window root = None;
    Window parent = None;
    Window *children = nullptr;
    unsigned int count = 0;
    const bool queried = XQueryTree(connection, window, &root, &parent, &children, &count) != 0;
    if (children != nullptr)
        XFree(children);
    return queried && parent != root;
}

bool CMapWatch::Mapped(Display *connection) const
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(connection, window, &attributes) != 0 &&
           attributes.map_state != IsUnmapped;
}

void CMapWatch::EndSdlsWait(Display *connection) const
{
    // What SDL waits for, sent to the window's creator alone (an empty event
    // mask), so that no other client, the window manager among them, takes
    // it for news.
    XEvent mapped{};
    mapped.xmap.type = MapNotify;
    mapped.xmap.event = window;
    mapped.xmap.window = window;
    XSendEvent(connection, window, False, 0, &mapped);
    XFlush(connection);
}

// The requests SDL made while it showed the window. When SDL saw no window
// manager at its start, it sets the input focus on the window itself once
// the window is mapped; a window manager that has arrived since may have
// taken the window into a frame of its own not yet shown, and the X server
// then refuses the focus. That refusal is SDL's own request come too late,
// not a fault: it alone is let pass. Every other X error goes on to the
// handler that was there before (SDL's, then Xlib's), which prints it and
// ends the program.
struct ShowRequests {
    Display *display = nullptr;
    unsigned long first = 0;
    unsigned long last = 0;  // one past the last
};
ShowRequests showRequests;
XErrorHandler errorsBefore = nullptr;

extern "C" int LetTheLateFocusPass(Display *display, XErrorEvent *error)
{
    const bool duringShow = display == showRequests.display &&
                            error->serial >= showRequests.first &&
                            error->serial < showRequests.last;
    if (duringShow && error->request_code == X_SetInputFocus && error->error_code == BadMatch)
        return 0;
    return errorsBefore(display, error);
}

// Shows an X window, watching it while SDL waits for it to be mapped.
void ShowOnX(SDL_Window *window, const SDL_SysWMinfo &info)
{
    Display *display = info.info.x11.display;
    if (errorsBefore == nullptr)
        errorsBefore = XSetErrorHandler(LetTheLateFocusPass);
    // Until SDL is done, any request from now on may be its focus.
    showRequests = {display, NextRequest(display), ULONG_MAX};
    {
        const CMapWatch watch(DisplayString(display), info.info.x11.window);
        sdl.ShowWindow(window);
    }
    showRequests.last = NextRequest(display);
}

}  // namespace
#endif

void CWindowSystem::Show(SDL_Window *window, int width, int height)
{
    window_ = window;
#if defined(CORVELLASYNE_ON_X11) || defined(CORVELLASYNE_ON_WAYLAND)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    const bool known = sdl.GetWindowWMInfo(window, &info) == SDL_TRUE;
#endif
#if defined(CORVELLASYNE_ON_X11)
    if (known && info.subsystem == SDL_SYSWM_X11) {
        ShowOnX(window, info);
        return;
    }
#endif
    sdl.ShowWindow(window);
#if defined(CORVELLASYNE_ON_WAYLAND)
    if (known && info.subsystem == SDL_SYSWM_WAYLAND) {
        // Once shown, when the window has its toplevel: before, SDL keeps
        // the sizes and sends them nowhere. A compositor that gives the
        // window a size of its own all the same has the picture stretched
        // over it, as an X window manager does.
        sdl.SetWindowMinimumSize(window, width, height);
        sdl.SetWindowMaximumSize(window, width, height);
        return;
    }
#endif
    static_cast<void>(width);
    static_cast<void>(height);
}

std::string CWindowSystem::LostConnection()
{
#if defined(CORVELLASYNE_ON_WAYLAND)
    // Asked anew each time: SDL may have connected again meanwhile.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window_ == nullptr || sdl.GetWindowWMInfo(window_, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_WAYLAND || info.info.wl.display == nullptr)
        return std::string();
    // Set by SDL's own read of the connection, on SDL 2.26 and SDL3 alike,
    // before SDL returns its close request.
    const int error = wl_display_get_error(info.info.wl.display);
    if (error != 0)
        return std::string("Lost the connection to the Wayland compositor (") +
               std::strerror(error) + ")";
#endif
    return std::string();
}
