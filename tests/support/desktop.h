// SPDX-License-Identifier: MIT
// Real desktops for the tests, each started on an X server of the test's
// own and stopped with it: window managers, a compositor, and weston, a
// Wayland compositor that shows its screen in a window of that X server;
// and sway, a Wayland compositor whose screen is in memory alone.
#ifndef CORVELLASYNE_TESTS_DESKTOP_H
#define CORVELLASYNE_TESTS_DESKTOP_H

#include "support/capture.h"
#include "support/process.h"
#include "support/program_window.h"
#include "support/start_program.h"
#include "support/temporary_path.h"
#include "support/x_connection.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

// The X tools the tests drive a desktop with, as a user's scripts and
// taskbars do.
constexpr PackagedProgram kWmctrl{"wmctrl", "wmctrl"};
constexpr PackagedProgram kXdotool{"xdotool", "xdotool"};

// The window managers the tests put the program under, each from Debian's
// package of it. Each frames the program's window, but matchbox, which makes
// every window fill the screen below its title bar.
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
class WindowManager
{
public:
    static constexpr PackagedProgram kProgram{"openbox", "openbox"};

    static PackagedProgram ProgramOf(WindowManagerKind kind);
    static const char *NameOf(WindowManagerKind kind);

    explicit WindowManager(const std::string &display,
                           WindowManagerKind kind = WindowManagerKind::Openbox,
                           WindowRule rule = WindowRule::NoRule, const RuledWindow &ruled = {});
    WindowManager(const WindowManager &) = delete;
    WindowManager &operator=(const WindowManager &) = delete;

    // True once it manages the screen: it has said so on the root window
    // (_NET_SUPPORTING_WM_CHECK), and openbox has taken its key bindings.
    bool Ready() const { return ready_; }
    std::string Output() const { return process_ ? process_->Output() : std::string(); }
    pid_t Pid() const { return process_ ? process_->Pid() : -1; }

private:
    // Removed after the window manager has ended (members go in reverse order).
    TemporaryPath folder_{"wm", TemporaryPath::Kind::Folder};
    std::unique_ptr<ChildProcess> process_;
    bool ready_ = false;
};

// A window manager as openbox can be in the middle of its own start: it has
// taken over the screen's map requests, and drops the first `drops` it is
// sent (every one, if `drops` is negative); the later ones it grants, with
// no frame. An X client of the test's own, on a thread of its own.
class MapDroppingWindowManager
{
public:
    MapDroppingWindowManager(const std::string &display, int drops);
    ~MapDroppingWindowManager();
    MapDroppingWindowManager(const MapDroppingWindowManager &) = delete;
    MapDroppingWindowManager &operator=(const MapDroppingWindowManager &) = delete;

    // True once it has the screen's map requests.
    bool Ready() const { return ready_; }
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

// picom with its xrender backend: every window is drawn off-screen first
// and then composed onto the screen.
class Compositor
{
public:
    static constexpr PackagedProgram kProgram{"picom", "picom"};

    explicit Compositor(const std::string &display);
    // True once picom composes the screen.
    bool Ready() const { return ready_; }
    std::string Output() const { return process_->Output(); }

private:
    std::unique_ptr<ChildProcess> process_;
    bool ready_ = false;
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
// protocol, through which weston-debug reads its scene graph.
class Weston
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
    Weston(const Weston &) = delete;
    Weston &operator=(const Weston &) = delete;

    // True once weston takes Wayland clients (and, with `xwayland`, X ones).
    bool Ready() const { return ready_; }
    // What a Wayland client of this weston needs: XDG_RUNTIME_DIR and WAYLAND_DISPLAY.
    std::vector<EnvironmentChange> WaylandEnvironment() const;
    // A run of the program as a Wayland client of this weston, with no X
    // display: standard error apart, not waiting for an X window, and, in
    // a sanitized build, its leaks not counted (libdecor's title bar,
    // unloaded before the count, keeps its own to the end: start_program.h).
    RunOptions ProgramRun() const;
    // weston's scene graph, as weston-debug prints it: each output with its
    // scale, each window with its place in weston's own units. Empty if
    // weston-debug failed.
    std::string SceneGraph() const;
    // The X display ":N" of weston's XWayland; empty without it.
    const std::string &XwaylandDisplay() const { return xwaylandDisplay_; }
    std::string Output() const { return process_->Output(); }
    // Ends weston at once (SIGKILL), as a crash would: its clients lose the
    // compositor, and its socket is left behind, nobody listening on it.
    void Kill();

private:
    // Removed after weston, which ends its XWayland and its own clients.
    TemporaryPath runtimeDir_{"xdg", TemporaryPath::Kind::Folder};
    std::string socket_;
    std::string xwaylandDisplay_;
    std::unique_ptr<ChildProcess> process_;
    bool ready_ = false;
};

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

// sway on wlroots' headless backend: no X server, a screen in memory that
// grim reads back (sway has no screenshot of its own). Its one output has,
// by default, the program's window size and its windows no border, so the
// window, tiled or floating, covers it and shows the picture unstretched;
// on an output of another size sway's own look stands, tiling and borders,
// as in a user's session. The output's size is in its pixels; at a `scale`
// above 1 it holds that many times fewer logical pixels, so that one of
// 1280 x 960 at scale 2 has the window's logical size, and no borders.
// sway will not run as root: a test run as root runs it, and every client
// of it, as nobody, in a folder that nobody owns (the runtime folder,
// sway's configuration, a copy of the program).
class Sway
{
public:
    static constexpr PackagedProgram kProgram{"sway", "sway"};
    static constexpr PackagedProgram kSwaymsg{"swaymsg", "sway"};
    static constexpr PackagedProgram kGrim{"grim", "grim"};
    static constexpr PackagedProgram kSetpriv{"setpriv", "util-linux"};

    explicit Sway(int outputWidth = kWindowWidth, int outputHeight = kWindowHeight,
                  double scale = 1);
    Sway(const Sway &) = delete;
    Sway &operator=(const Sway &) = delete;

    // Why sway cannot run here at all (no user nobody, a TMPDIR that user
    // cannot reach); empty if it can.
    const std::string &CannotRun() const { return cannotRun_; }
    // True once sway answers on its IPC socket and takes Wayland clients.
    bool Ready() const { return ready_; }
    std::string Output() const { return process_ ? process_->Output() : std::string(); }

    // What a client is started under to be sway's user: setpriv when the
    // test runs as root, nothing otherwise.
    const std::vector<std::string> &AsItsUser() const { return asItsUser_; }
    // `program`, copied into sway's folder when sway runs as another user,
    // who may not reach the build tree (a build under /root); empty if the
    // copy failed.
    std::string ReachableCopy(const std::string &program) const;
    // What a Wayland client of this sway needs: XDG_RUNTIME_DIR, WAYLAND_DISPLAY, HOME.
    std::vector<EnvironmentChange> WaylandEnvironment() const;
    // A run of the program on this sway, as sway's user, with no X display:
    // standard error apart, not waiting for an X window. Its program is
    // the copy sway's user reaches, empty if the copy failed (the caller
    // checks). In a sanitized build its leaks are not counted: sway's user
    // may not reach the suppressions (a tree under /root), and
    // LeakSanitizer ends the program when it cannot read them.
    RunOptions ProgramRun() const;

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
    bool GrabScreen(Capture &shown) const;
    // Ends sway at once (SIGKILL), as a crash would: its clients lose the compositor.
    void Kill();

private:
    // Removed after sway, which removes its sockets itself.
    TemporaryPath folder_{"sway", TemporaryPath::Kind::Folder};
    std::vector<std::string> asItsUser_;
    std::string cannotRun_;
    std::string socket_;
    std::string ipcSocket_;
    std::unique_ptr<ChildProcess> process_;
    bool ready_ = false;
};

#endif
