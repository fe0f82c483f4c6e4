// SPDX-License-Identifier: MIT
// An X display in front of a real one that keeps every byte its clients
// send: a test can look at what reached the server.
#ifndef CORVELLASYNE_TESTS_XPROXY_H
#define CORVELLASYNE_TESTS_XPROXY_H

#include <mutex>
#include <string>
#include <thread>

class XRecordingProxy
{
public:
    // Forwards to the X server at `display` (":N", a local server).
    explicit XRecordingProxy(const std::string &display);
    ~XRecordingProxy();
    XRecordingProxy(const XRecordingProxy &) = delete;
    XRecordingProxy &operator=(const XRecordingProxy &) = delete;

    // The display to give a client (":M"), or empty if none could be opened.
    const std::string &Display() const { return display_; }
    // Everything the clients have sent so far, all connections one after another.
    std::string Received();

private:
    void Forward();

    std::string serverSocket_;
    std::string display_;
    int listener_ = -1;
    int stop_[2] = {-1, -1};
    std::mutex mutex_;
    std::string received_;
    std::thread thread_;
};

#endif
