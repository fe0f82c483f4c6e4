// SPDX-License-Identifier: MIT
// sway, a Wayland compositor whose screen is in memory alone, started by
// the test and stopped with it: no X server.
#ifndef CORVELLASYNE_TESTS_SWAY_H
#define CORVELLASYNE_TESTS_SWAY_H

#include "support/capture.h"
#include "support/process.h"
#include "support/program_window.h"
#include "support/start_program.h"
#include "support/wayland_desktop.h"

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

// A rectangle of sway's tree, in the output's logical pixels: "rect" is
// the container's, on the output; "window_rect" the window's, inside the
// container.
struct SwayRect {
    long x = -1;
    long y = -1;
    long width = -1;
    long height = -1;
};

std::ostream &operator<<(std::ostream &out, const SwayRect &rect);

// sway on wlroots' headless backend: a screen in memory that grim reads
// back (sway has no screenshot of its own). Its one output has, by
// default, the program's window size and its windows no border, so the
// window, tiled or floating, covers it and shows the picture unstretched;
// on an output of another size sway's own look stands, tiling and borders,
// as in a user's session. The output's size is in its pixels; at a `scale`
// above 1 it holds that many times fewer logical pixels, so that one of
// 1280 x 960 at scale 2 has the window's logical size, and no borders.
// sway will not run as root: a test run as root runs it, and every client
// of it, as nobody, in a folder that nobody owns (the runtime folder,
// sway's configuration, a copy of the program); CannotRun() says why
// where it cannot. Ready() once sway answers on its IPC socket and takes
// Wayland clients, and the program is where sway's user reaches it.
class Sway : public WaylandDesktop
{
public:
    static constexpr PackagedProgram kProgram{"sway", "sway"};
    static constexpr PackagedProgram kSwaymsg{"swaymsg", "sway"};
    static constexpr PackagedProgram kGrim{"grim", "grim"};
    static constexpr PackagedProgram kSetpriv{"setpriv", "util-linux"};
    // All of them: what a test on sway needs installed.
    static constexpr std::initializer_list<PackagedProgram> kPrograms = {kProgram, kSwaymsg, kGrim,
                                                                         kSetpriv};

    explicit Sway(int outputWidth = kWindowWidth, int outputHeight = kWindowHeight,
                  double scale = 1);
    // sway as a table's row starts it: its output the window's size, no X server.
    static const WaylandDesktopKind kKind;

    // What a client is started under to be sway's user: setpriv when the
    // test runs as root, nothing otherwise.
    const std::vector<std::string> &AsItsUser() const { return asItsUser_; }
    // XDG_RUNTIME_DIR, WAYLAND_DISPLAY, HOME.
    std::vector<EnvironmentChange> WaylandEnvironment() const override;
    // `run` as a Wayland client of this sway (wayland_desktop.h), as sway's
    // user, of the program's copy that user reaches. Its leaks are not
    // counted: sway's user may not reach the suppressions (a tree under
    // /root), and LeakSanitizer ends the program when it cannot read them.
    RunOptions ClientRun(const RunOptions &run = RunOptions()) const override;

    // swaymsg with `arguments`, run to its end: its exit status, and what
    // it printed in `output`.
    int Message(const std::vector<std::string> &arguments, std::string *output = nullptr) const;
    // The program's window in sway's tree (swaymsg -t get_tree), as text;
    // empty while it has none.
    std::string ProgramsNode() const;
    // The rectangle `name` ("rect", "window_rect") of such a node; -1 in
    // each member it lacks.
    static SwayRect RectOf(const std::string &node, const std::string &name);
    // sway's whole screen, read back by grim; false if grim failed.
    bool GrabScreen(Capture &shown) const override;

private:
    // Gives sway's folder to nobody when the test runs as root, and sets
    // asItsUser_; false, with CannotRun() saying why, if it cannot.
    bool FindItsUser();
    // The program under test, copied into sway's folder when sway runs as
    // another user, who may not reach the build tree (a build under /root);
    // empty if the copy failed.
    std::string ReachableCopy() const;

    std::vector<std::string> asItsUser_;
    std::string program_;
    std::string socket_;
    std::string ipcSocket_;
};

#endif
