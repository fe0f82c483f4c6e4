// SPDX-License-Identifier: MIT
#include "support/xvfb_server.h"

#include "support/deadlines.h"
#include "support/wait_until.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <vector>

XvfbServer::XvfbServer(const std::vector<std::string> &extraArguments)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    // A black root window: a pixel the program has not drawn reads as black,
    // not as the server's default weave. Xvfb's complaints about the display
    // numbers other servers hold stay in its own output.
    ChildOptions options(ChildErrors::JoinOutput);
    options.keepOpenFd = fds[1];
    const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24";
    std::vector<std::string> arguments = {
        "-displayfd", std::to_string(fds[1]), "-screen", "0", size, "-nolisten", "tcp", "-br",
        "-noreset"};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    process_ = std::make_unique<ChildProcess>(kProgram.name, arguments,
                                              std::vector<EnvironmentChange>{}, options);
    close(fds[1]);

    // Xvfb writes the number of the display it chose, and a newline, once it
    // accepts connections; its end closes the pipe first if it fails.
    std::string number;
    bool closed = false;
    const Waited told = WaitUntil(
        [&] {
            pollfd ready{fds[0], POLLIN, 0};
            char c = 0;
            while (display_.empty() && !closed && poll(&ready, 1, 0) > 0) {
                if (read(fds[0], &c, 1) != 1)
                    closed = true;
                else if (c == '\n')
                    display_ = ":" + number;
                else
                    number += c;
            }
            return !display_.empty() || closed;
        },
        kServerDeadline, "Xvfb's display number");
    close(fds[0]);
    if (display_.empty())
        std::fprintf(stderr, "Xvfb did not start (%s):\n%s\n",
                     told ? "it ended" : told.Failure().c_str(), process_->Output().c_str());
}

RunOptions XvfbServer::ClientRun(const RunOptions &run) const
{
    RunOptions client = run;
    client.environment = {{"DISPLAY", display_}};
    client.environment.insert(client.environment.end(), run.environment.begin(),
                              run.environment.end());
    return client;
}

void XvfbServer::Kill()
{
    if (process_ != nullptr)
        process_->Kill();
}
