// SPDX-License-Identifier: MIT
// A desktop for a script: an Xvfb on a free display, managed by openbox,
// started the way the desktop tests start theirs. Prints the display (":N")
// on a line of its own once openbox is ready, then keeps both until it is
// asked to end (SIGTERM, SIGINT or SIGHUP), and stops them. Arguments go to
// Xvfb after the tests' own: `-screen 0 1920x1200x24` for a larger screen.
//
//   desktop_server [XVFB-ARGUMENT...]
#include "support/window_manager.h"
#include "support/xvfb_server.h"

#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    // Taken by sigwait below, so that the servers are stopped and openbox's
    // folder removed on the way out. The children start with no signal blocked.
    sigset_t ending;
    sigemptyset(&ending);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&ending, signal);
    sigprocmask(SIG_BLOCK, &ending, nullptr);

    XvfbServer server(std::vector<std::string>(argv + 1, argv + argc));
    if (server.Display().empty())
        return 1;  // XvfbServer has said why
    WindowManager windowManager(server.Display());
    if (!windowManager.Ready()) {
        std::fprintf(stderr, "openbox did not start:\n%s\n", windowManager.Output().c_str());
        return 1;
    }
    std::printf("%s\n", server.Display().c_str());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&ending, &signal);
    return 0;
}
