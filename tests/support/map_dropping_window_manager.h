// SPDX-License-Identifier: MIT
// A window manager as openbox can be in the middle of its own start: it has
// taken over the screen's map requests, and drops the first `drops` it is
// sent (every one, if `drops` is negative); the later ones it grants, with
// no frame. An X client in the test's own process, on a thread of its own.
#ifndef CORVELLASYNE_TESTS_MAP_DROPPING_WINDOW_MANAGER_H
#define CORVELLASYNE_TESTS_MAP_DROPPING_WINDOW_MANAGER_H

#include <X11/Xlib.h>

#include <atomic>
#include <string>
#include <thread>

class MapDroppingWindowManager
{
public:
    MapDroppingWindowManager(const std::string &display, int drops);
    ~MapDroppingWindowManager();
    MapDroppingWindowManager(const MapDroppingWindowManager &) = delete;
    MapDroppingWindowManager &operator=(const MapDroppingWindowManager &) = delete;

    // True once it has the screen's map requests; why not, for a failure message.
    bool Ready() const { return ready_; }
    static std::string WhyNotReady() { return "the window manager could not take the screen"; }
    // How many map requests it was sent so far.
    int MapRequests() const { return requests_; }

private:
    void Serve();

    Display *display_ = nullptr;
    int drops_;
    bool ready_ = false;
    std::atomic<int> requests_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

#endif
