// SPDX-License-Identifier: MIT
#include "support/picom.h"

#include "support/x_connection.h"

#include <vector>

Picom::Picom(const std::string &display) : DesktopProcess(kProgram.name)
{
    // Without a configuration picom draws no shadows and fades nothing: what
    // a window shows reaches the screen unchanged.
    Start(kProgram.name, {"--backend", "xrender", "--config", "/dev/null"}, {{"DISPLAY", display}});
    // A compositor says it has taken over a screen by owning the X selection
    // named for that job.
    XConnection x(display);
    const auto owned = [&] { return x.SelectionOwned("_NET_WM_CM_S0"); };
    SetReady(x.Connected() && HoldsWhileRunning(owned, "_NET_WM_CM_S0"));
}
