// SPDX-License-Identifier: MIT
#include "support/map_dropping_window_manager.h"

#include <poll.h>

// Plays the window manager on a connection of its own: the constructor asks for the root window's
// redirected requests, then starts a thread that answers them until the destructor stops it. Once
// started, that thread alone uses the connection, so the destructor joins it before closing.
// Without a display no thread runs.
MapDroppingWindowManager::MapDroppingWindowManager(const std::string &display, int drops)
    : display_(XOpenDisplay(display.c_str())), drops_(drops)
{
    if (display_ == nullptr)
        return;
    // Only one client can take the map requests: if the screen had a window
    // manager already, this one is not ready (XConnection records the error).
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureRedirectMask);
    // The round trip makes the server handle the selection first, so the mask read back below
    // shows its outcome.
    XSync(display_, False);
    XWindowAttributes root{};
    XGetWindowAttributes(display_, DefaultRootWindow(display_), &root);
    // your_event_mask holds only this client's own selections, so another client's redirect does
    // not count.
    ready_ = (root.your_event_mask & SubstructureRedirectMask) != 0;
    thread_ = std::thread(&MapDroppingWindowManager::Serve, this);
}

MapDroppingWindowManager::~MapDroppingWindowManager()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (display_ != nullptr)
        XCloseDisplay(display_);
}

void MapDroppingWindowManager::Serve()
{
    while (!stop_) {
        if (XPending(display_) == 0) {
            pollfd connection{ConnectionNumber(display_), POLLIN, 0};
            // Waits at most 20 ms, so stop_ is noticed even when no event comes.
            poll(&connection, 1, 20);
            continue;
        }
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == MapRequest) {
            const int request = ++requests_;
            // With drops_ at 2, requests 1 and 2 go unanswered and request 3 is mapped.
            if (drops_ >= 0 && request > drops_)
                XMapWindow(display_, event.xmaprequest.window);
        } else if (event.type == ConfigureRequest) {
            // Granted as asked, as a window manager without frames does.
            const XConfigureRequestEvent &asked = event.xconfigurerequest;
            XWindowChanges changes{};
            changes.x = asked.x;
            changes.y = asked.y;
            changes.width = asked.width;
            changes.height = asked.height;
            changes.border_width = asked.border_width;
            changes.sibling = asked.above;
            changes.stack_mode = asked.detail;
            XConfigureWindow(display_, asked.window, static_cast<unsigned>(asked.value_mask),
                             &changes);
        }
        XFlush(display_);
    }
}
