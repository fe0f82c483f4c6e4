// SPDX-License-Identifier: MIT
// weston, a Wayland compositor that shows its screen in a window of the
// test's X server, started on it and stopped with it.
#ifndef CORVELLASYNE_TESTS_WESTON_H
#define CORVELLASYNE_TESTS_WESTON_H

#include "support/capture.h"
#include "support/process.h"
#include "support/start_program.h"
#include "support/temporary_path.h"
#include "support/wayland_desktop.h"

#include <string>
#include <vector>

// weston's headless backend: a screen nobody sees, and no seat (neither
// keyboard nor pointer), as a kiosk's or a remote desktop's compositor has
// before anybody connects.
struct WestonHeadless {
};

// How weston draws its screen: pixman, on the CPU, or GL, which runs on
// Mesa's llvmpipe without a GPU and, as on a user's desktop, filters a
// window's buffer that it has to scale.
enum class WestonRenderer { Pixman, Gl };

// weston with its X11 backend: its screen is a window at the top-left of the
// X server's screen, so a point of weston's screen is the same point there.
// With `xwayland` it also serves X clients on an X display of its own. The X
// pointer starts outside weston's window, so that weston draws none over
// the windows on its screen until a test moves it in. At a `scale` above 1
// its screen is kWidth x kHeight of its own units, and scale times that in
// X pixels: the X server's screen must be large enough (the test's Xvfb's
// is 1024 x 768 unless it asks for more). weston runs with its debug
// protocol, through which weston-debug reads its scene graph. Ready() once
// weston takes Wayland clients (and, with `xwayland`, X ones); Kill() leaves
// its socket behind, nobody listening on it. Where libdecor has a plugin
// besides its cairo one installed (GTK's, which it would choose first), its
// clients get the cairo plugin alone, so that a window framed on weston is
// framed alike on every release.
class Weston : public WaylandDesktop
{
public:
    static constexpr PackagedProgram kProgram{"weston", "weston"};
    // The X server weston starts for `xwayland`: by this path, which
    // Debian's weston has built in, not through PATH.
    static constexpr PackagedProgram kXwayland{"/usr/bin/Xwayland", "xwayland"};
    static constexpr PackagedProgram kDebug{"weston-debug", "weston"};
    static constexpr int kWidth = 1000;
    static constexpr int kHeight = 700;

    Weston(const std::string &xDisplay, bool xwayland,
           WestonRenderer renderer = WestonRenderer::Pixman, int scale = 1);
    explicit Weston(WestonHeadless headless);
    // weston as a table's row starts it: without XWayland, on pixman.
    static const WaylandDesktopKind kKind;

    // The arguments of an X server (XvfbServer's) with room for weston's
    // window at `scale`, and as much room beside it as at scale 1, where the
    // pointer waits: none at scale 1.
    static std::vector<std::string> XServerArguments(int scale);

    // XDG_RUNTIME_DIR and WAYLAND_DISPLAY; LIBDECOR_PLUGIN_DIR where the
    // cairo plugin is given alone.
    std::vector<EnvironmentChange> WaylandEnvironment() const override;
    // `run` as an X client of its XWayland, on SDL's own choice of driver
    // with only that X display in reach: DISPLAY, no WAYLAND_DISPLAY, no
    // SDL_VIDEODRIVER, then `run`'s own environment.
    RunOptions XwaylandClientRun(const RunOptions &run = RunOptions()) const;
    // Its screen, a window at the top-left of the X server's, read from
    // there; false with the headless backend, whose screen nobody sees.
    bool GrabScreen(Capture &shown) const override;
    // weston's scene graph, as weston-debug prints it: each output with its
    // scale, each window with its place in weston's own units. Empty if
    // weston-debug failed.
    std::string SceneGraph() const;
    // The X display ":N" of weston's XWayland; empty without it.
    const std::string &XwaylandDisplay() const { return xwaylandDisplay_; }

private:
    // Starts it with `arguments` besides its socket, and awaits its socket
    // (and, with `xwayland`, its X display).
    bool Launch(std::vector<std::string> arguments, std::vector<EnvironmentChange> environment,
                bool xwayland);

    // Where its screen is shown; empty with the headless backend.
    std::string xDisplay_;
    std::string socket_;
    std::string xwaylandDisplay_;
    // A folder holding only libdecor's cairo plugin, and whether its
    // clients are given it.
    const TemporaryPath cairoPlugin_{"cairo-plugin", TemporaryPath::Kind::Folder};
    bool cairoAlone_ = false;
};

#endif
