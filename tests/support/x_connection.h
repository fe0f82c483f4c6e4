// SPDX-License-Identifier: MIT
// The test's own client connection to the X server: it finds the program's
// window and looks at it and talks to it the way a desktop does. The tests, the tools and the
// benchmark find the program's window here and nowhere else.
#ifndef CORVELLASYNE_TESTS_X_CONNECTION_H
#define CORVELLASYNE_TESTS_X_CONNECTION_H

#include <X11/Xlib.h>

#include "support/capture.h"

#include <functional>
#include <string>
#include <vector>

class XConnection
{
public:
    explicit XConnection(const std::string &display);
    ~XConnection();
    XConnection(const XConnection &) = delete;
    XConnection &operator=(const XConnection &) = delete;

    bool Connected() const { return display_ != nullptr; }

    // The program's window (program_window.h: its title and size) where it
    // is viewable, or None.
    Window FindProgramWindow();
    // Reads the window's contents; false if the window is gone.
    bool Grab(Window window, Capture &capture);
    // Reads the whole screen, as a compositor has put it together.
    bool GrabScreen(Capture &capture);
    // The top-level window with this title that a window manager has taken
    // (put WM_STATE on it, or into a frame of its own: openbox does only the
    // latter for a window on another workspace), whatever its size and
    // whether shown or not; or None.
    Window FindManagedWindow(const std::string &title);
    // WM_STATE's state, as the window manager set it: NormalState,
    // IconicState or WithdrawnState; -1 without WM_STATE.
    long WindowManagerState(Window window);
    // A CARDINAL property of the window (_NET_WM_DESKTOP); -1 without it.
    long Cardinal(Window window, const char *property);
    // Every item of a 32-bit property (_NET_WM_ICON); empty without it.
    std::vector<unsigned long> Cardinals(Window window, const char *property);
    // The window a WINDOW property of the window names (a window manager's
    // _NET_SUPPORTING_WM_CHECK); None without it.
    Window NamedWindow(Window window, const char *property);
    // True if a client owns the selection (a compositor's _NET_WM_CM_S0).
    bool SelectionOwned(const char *selection);
    // The root window of the screen.
    Window Root();
    // True if the window and all its ancestors are mapped.
    bool Viewable(Window window);
    // True if a window manager has put the window into a frame of its own.
    bool InFrame(Window window);
    // True if the keyboard's input goes to the window.
    bool HasFocus(Window window);

    // What a desktop's close button sends: WM_DELETE_WINDOW in a WM_PROTOCOLS message.
    void SendDeleteWindow(Window window);
    // Moves the pointer to (x, y) inside the window, as a user's mouse would.
    void MovePointer(Window window, int x, int y);
    // Moves the pointer to the bottom-right corner of the screen, out of
    // the way of a window at the top-left.
    void MovePointerToCorner();
    // A plain white window over everything, not managed by any window manager.
    Window MapCoveringWindow(int x, int y, int width, int height);
    void DestroyWindow(Window window);
    // The X resources of the root window (RESOURCE_MANAGER), as xrdb sets
    // them for the clients that connect after ("Xft.dpi:\t192\n").
    void SetResources(const std::string &resources);

private:
    // The viewable window with this title and size, or None.
    Window FindWindow(const std::string &title, int width, int height);
    bool HasTitle(Window window, const std::string &title);
    // The window's parent and children; false if the window is gone.
    bool QueryTree(Window window, Window &parent, std::vector<Window> &children);
    // The first window under `parent`, depth first, for which `matches` holds.
    Window Search(Window parent, const std::function<bool(Window)> &matches);
    // A property's first 32-bit item, of any type; false without it.
    bool FirstItem(Window window, const char *property, unsigned long &item);
    // Its first `most` 32-bit items, of any type.
    std::vector<unsigned long> Items(Window window, const char *property, long most);

    Display *display_ = nullptr;
};

#endif
