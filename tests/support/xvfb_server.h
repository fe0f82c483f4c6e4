// SPDX-License-Identifier: MIT
// An X server of the tests' own, on a display number it picks itself.
#ifndef CORVELLASYNE_TESTS_XVFB_SERVER_H
#define CORVELLASYNE_TESTS_XVFB_SERVER_H

#include "support/process.h"
#include "support/start_program.h"

#include <memory>
#include <string>
#include <vector>

// Starts Xvfb and stops it again when it goes away.
class XvfbServer
{
public:
    static constexpr PackagedProgram kProgram{"Xvfb", "xvfb"};
    // Its screen's size.
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 768;

    // `extraArguments` go after the tests' own (`-s 1`, the screen saver's
    // timeout; `-auth`, a file of the cookies it takes).
    explicit XvfbServer(const std::vector<std::string> &extraArguments = {});
    // ":N", or empty if the server could not be started.
    const std::string &Display() const { return display_; }
    // True once it takes clients; why not, for a failure message.
    bool Ready() const { return !display_.empty(); }
    static std::string WhyNotReady() { return "Xvfb did not start"; }
    // `run` as its client: DISPLAY, then `run`'s own environment.
    RunOptions ClientRun(const RunOptions &run = RunOptions()) const;
    // Ends the server at once (SIGKILL), as a crash would: its clients lose the display.
    void Kill();

private:
    std::string display_;
    std::unique_ptr<ChildProcess> process_;
};

#endif
