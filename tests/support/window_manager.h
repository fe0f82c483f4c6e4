// SPDX-License-Identifier: MIT
// The window managers of Debian's archive that the tests put the program
// under, each started on an X server of the test's own and stopped with it.
#ifndef CORVELLASYNE_TESTS_WINDOW_MANAGER_H
#define CORVELLASYNE_TESTS_WINDOW_MANAGER_H

#include "support/desktop_process.h"
#include "support/process.h"

#include <string>

// Each from Debian's package of it. Each frames the program's window, but
// matchbox, which makes every window fill the screen below its title bar.
enum class WindowManagerKind { Openbox, Fluxbox, Awesome, Icewm, I3, Matchbox };

// A rule of the user's that the window manager applies to the program's
// window, found by its title (icewm, which matches windows by their
// WM_CLASS only, by its instance name): the window opens on the second
// workspace, or minimised.
enum class WindowRule { NoRule, OnSecondWorkspace, Minimised };

struct RuledWindow {
    std::string title;
    std::string instance;
};

// A window manager on the test's X server, with a configuration of the
// test's own in a folder of its own (its HOME and XDG_CONFIG_HOME), which
// goes with it. openbox, the default, closes the focused window on alt+F4.
// Ready() once it manages the screen: it has said so on the root window
// (_NET_SUPPORTING_WM_CHECK), and openbox has taken its key bindings.
class WindowManager : public DesktopProcess
{
public:
    static constexpr PackagedProgram kProgram{"openbox", "openbox"};

    static PackagedProgram ProgramOf(WindowManagerKind kind);
    static const char *NameOf(WindowManagerKind kind);

    explicit WindowManager(const std::string &display,
                           WindowManagerKind kind = WindowManagerKind::Openbox,
                           WindowRule rule = WindowRule::NoRule, const RuledWindow &ruled = {});
};

#endif
