// SPDX-License-Identifier: MIT
#include "support/desktop.h"

#include "support/deadlines.h"
#include "support/program_window.h"
#include "support/wait_until.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Waits until `ready()` holds, `process` has ended or the server's
// deadline has passed; whether it held.
template <typename Ready>
bool ReadyWhileRunning(ChildProcess &process, Ready ready, const std::string &what)
{
    bool held = false;
    WaitUntil(
        [&] {
            held = ready();
            return held || !process.Running();
        },
        kServerDeadline, what);
    return held;
}

// A compositor says it has taken over a screen by owning the X selection
// named for that job, _NET_WM_CM_S0.
bool WaitForSelectionOwner(const std::string &display, const char *selection, ChildProcess &owner)
{
    Display *connection = XOpenDisplay(display.c_str());
    if (connection == nullptr)
        return false;
    const Atom atom = XInternAtom(connection, selection, False);
    const bool owned = ReadyWhileRunning(
        owner, [&] { return XGetSelectionOwner(connection, atom) != None; }, selection);
    XCloseDisplay(connection);
    return owned;
}

// A window manager says it manages the screen with a window of its own,
// named on the root window and on itself by _NET_SUPPORTING_WM_CHECK.
bool WaitForWindowManagerCheck(const std::string &display, ChildProcess &manager)
{
    Display *connection = XOpenDisplay(display.c_str());
    if (connection == nullptr)
        return false;
    const Atom check = XInternAtom(connection, "_NET_SUPPORTING_WM_CHECK", False);
    const auto checkOf = [&](Window window) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char *data = nullptr;
        Window named = None;
        if (XGetWindowProperty(connection, window, check, 0, 1, False, XA_WINDOW, &type, &format,
                               &count, &remaining, &data) == Success &&
            data != nullptr) {
            if (count == 1)
                named = static_cast<Window>(*reinterpret_cast<unsigned long *>(data));
            XFree(data);
        }
        return named;
    };
    const bool managed = ReadyWhileRunning(
        manager,
        [&] {
            const Window own = checkOf(DefaultRootWindow(connection));
            return own != None && checkOf(own) == own;
        },
        "_NET_SUPPORTING_WM_CHECK");
    XCloseDisplay(connection);
    return managed;
}

void WriteFile(const std::string &path, const std::string &text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

// Each window manager's configuration, written into `folder`, with two
// workspaces and the rule; the arguments that make it read that. One
// function each, so that each stays small.
std::vector<std::string> ConfigureOpenbox(WindowRule rule, const RuledWindow &ruled,
                                          const std::string &folder)
{
    std::string applications;
    if (rule != WindowRule::NoRule)
        applications = "<application title=\"" + ruled.title + "\">" +
                       (rule == WindowRule::OnSecondWorkspace ? "<desktop>2</desktop>"
                                                              : "<iconic>yes</iconic>") +
                       "</application>";
    WriteFile(folder + "/rc.xml",
              "<?xml version=\"1.0\"?>\n"
              "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
              "<desktops><number>2</number></desktops>\n"
              "<keyboard><keybind key=\"A-F4\"><action name=\"Close\"/></keybind></keyboard>\n"
              "<applications>" +
                  applications + "</applications>\n</openbox_config>\n");
    return {"--sm-disable", "--config-file", folder + "/rc.xml", "--startup",
            "touch " + folder + "/started"};
}

std::vector<std::string> ConfigureFluxbox(const std::string &folder)
{
    // Where it looks for them, all of them there: it writes its own
    // defaults over a configuration it misses. (Its wallpaper setter
    // needs one of the programs it recommends, hsetroot here; without
    // one it pops a message up over the screen.)
    WriteFile(folder + "/.fluxbox/keys", "Mod1 F4 :Close\n");
    WriteFile(folder + "/.fluxbox/apps", "");
    WriteFile(folder + "/.fluxbox/overlay", "");
    WriteFile(folder + "/.fluxbox/menu", "[begin] (fluxbox)\n[end]\n");
    WriteFile(folder + "/.fluxbox/windowmenu", "[begin]\n[close]\n[end]\n");
    WriteFile(folder + "/.fluxbox/init", "session.configVersion: 13\n"
                                         "session.screen0.workspaces: 2\n"
                                         "session.screen0.toolbar.visible: false\n"
                                         "session.screen0.windowMenu: ~/.fluxbox/windowmenu\n"
                                         "session.keyFile: ~/.fluxbox/keys\n"
                                         "session.appsFile: ~/.fluxbox/apps\n"
                                         "session.menuFile: ~/.fluxbox/menu\n"
                                         "session.styleOverlay: ~/.fluxbox/overlay\n");
    return {"-no-slit", "-no-toolbar"};
}

std::vector<std::string> ConfigureAwesome(const std::string &folder)
{
    // Floating: the tiling layouts would size every window.
    WriteFile(folder + "/rc.lua", "local awful = require('awful')\n"
                                  "require('awful.autofocus')\n"
                                  "awful.layout.layouts = { awful.layout.suit.floating }\n"
                                  "awful.screen.connect_for_each_screen(function(s)\n"
                                  "    awful.tag({ '1', '2' }, s, awful.layout.suit.floating)\n"
                                  "end)\n"
                                  "awful.rules.rules = { { rule = {}, properties = {\n"
                                  "    focus = awful.client.focus.filter, raise = true,\n"
                                  "    placement = awful.placement.no_offscreen } } }\n");
    return {"--config", folder + "/rc.lua"};
}

std::vector<std::string> ConfigureIcewm(WindowRule rule, const RuledWindow &ruled,
                                        const std::string &folder)
{
    std::string options;
    if (rule == WindowRule::OnSecondWorkspace)
        options = ruled.instance + ".workspace: 1\n";
    if (rule == WindowRule::Minimised)
        options = ruled.instance + ".startMinimized: 1\n";
    WriteFile(folder + "/icewm/preferences", "ShowTaskBar=0\nWorkspaceNames=\" 1 \", \" 2 \"\n");
    WriteFile(folder + "/icewm/winoptions", options);
    return {};
}

std::vector<std::string> ConfigureI3(WindowRule rule, const RuledWindow &ruled,
                                     const std::string &folder)
{
    // Floating: a tiled window is sized to its share of the screen.
    const std::string criteria = "[title=\"^" + ruled.title + "$\"]";
    std::string config = "# i3 config file (v4)\n"
                         "ipc-socket " +
                         folder +
                         "/ipc\n"
                         "font pango:monospace 8\n"
                         "focus_follows_mouse no\n"
                         "for_window " +
                         criteria + " floating enable\n";
    if (rule == WindowRule::OnSecondWorkspace)
        config += "assign " + criteria + " 2\n";
    WriteFile(folder + "/i3/config", config);
    return {"-c", folder + "/i3/config"};
}

std::vector<std::string> ConfigureWindowManager(WindowManagerKind kind, WindowRule rule,
                                                const RuledWindow &ruled, const std::string &folder)
{
    switch (kind) {
    case WindowManagerKind::Openbox:
        return ConfigureOpenbox(rule, ruled, folder);
    case WindowManagerKind::Fluxbox:
        return ConfigureFluxbox(folder);
    case WindowManagerKind::Awesome:
        return ConfigureAwesome(folder);
    case WindowManagerKind::Icewm:
        return ConfigureIcewm(rule, ruled, folder);
    case WindowManagerKind::I3:
        return ConfigureI3(rule, ruled, folder);
    case WindowManagerKind::Matchbox:
        return {"-use_titlebar", "yes"};
    }
    return {};
}

// Puts the X pointer in the bottom-right corner of the X screen, outside
// weston's window, which is smaller and at the top-left.
void PointerOutOfWestonsWindow(const std::string &display)
{
    Display *connection = XOpenDisplay(display.c_str());
    if (connection == nullptr)
        return;
    const int number = DefaultScreen(connection);
    XWarpPointer(connection, None, RootWindow(connection, number), 0, 0, 0, 0,
                 DisplayWidth(connection, number) - 1, DisplayHeight(connection, number) - 1);
    XSync(connection, False);
    XCloseDisplay(connection);
}

// Whether weston's log says it draws with its GL renderer: "Using gl
// renderer" (weston 10), "Using GL renderer" (later ones).
bool UsesGlRenderer(std::string log)
{
    std::transform(log.begin(), log.end(), log.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return log.find("using gl renderer") != std::string::npos;
}

// The X display weston's log names once XWayland listens, or empty.
std::string XwaylandDisplayIn(const std::string &log)
{
    const std::string said = "xserver listening on display ";
    const std::size_t at = log.find(said);
    if (at == std::string::npos)
        return {};
    const std::size_t start = at + said.size();
    const std::size_t end = log.find_first_of(" \n", start);
    return log.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

PackagedProgram WindowManager::ProgramOf(WindowManagerKind kind)
{
    switch (kind) {
    case WindowManagerKind::Openbox:
        return kProgram;
    case WindowManagerKind::Fluxbox:
        return {"fluxbox", "fluxbox"};
    case WindowManagerKind::Awesome:
        return {"awesome", "awesome"};
    case WindowManagerKind::Icewm:
        return {"icewm", "icewm"};
    case WindowManagerKind::I3:
        return {"i3", "i3-wm"};
    case WindowManagerKind::Matchbox:
        return {"matchbox-window-manager", "matchbox-window-manager"};
    }
    return kProgram;
}

const char *WindowManager::NameOf(WindowManagerKind kind)
{
    switch (kind) {
    case WindowManagerKind::Openbox:
        return "Openbox";
    case WindowManagerKind::Fluxbox:
        return "Fluxbox";
    case WindowManagerKind::Awesome:
        return "Awesome";
    case WindowManagerKind::Icewm:
        return "Icewm";
    case WindowManagerKind::I3:
        return "I3";
    case WindowManagerKind::Matchbox:
        return "Matchbox";
    }
    return "";
}

WindowManager::WindowManager(const std::string &display, WindowManagerKind kind, WindowRule rule,
                             const RuledWindow &ruled)
{
    const std::string &folder = folder_.Path();
    if (folder.empty())
        return;
    const std::vector<std::string> arguments = ConfigureWindowManager(kind, rule, ruled, folder);
    // Its own HOME and configuration folder, so that nothing of the user's
    // (or of another test's) is read or written; no session bus, so that
    // none is started for it.
    process_ = std::make_unique<ChildProcess>(
        ProgramOf(kind).name, arguments,
        std::vector<EnvironmentChange>{{"DISPLAY", display},
                                       {"HOME", folder},
                                       {"XDG_CONFIG_HOME", folder + "/config"},
                                       {"ICEWM_PRIVCFG", folder + "/icewm"},
                                       {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"}},
        ChildOptions(ChildErrors::JoinOutput));
    // openbox says it manages the screen early in its start, before it has
    // taken its keys and the windows already there; it runs its startup
    // command once it has done all that.
    const std::string started = folder + "/started";
    const bool startupCommand = kind == WindowManagerKind::Openbox;
    ready_ = WaitForWindowManagerCheck(display, *process_) &&
             (!startupCommand || ReadyWhileRunning(
                                     *process_, [&] { return std::filesystem::exists(started); },
                                     "openbox's startup command"));
}

MapDroppingWindowManager::MapDroppingWindowManager(const std::string &display, int drops)
    : display_(XOpenDisplay(display.c_str())), drops_(drops)
{
    if (display_ == nullptr)
        return;
    // Only one client can take the map requests: if the screen had a window
    // manager already, this one is not ready (XConnection records the error).
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureRedirectMask);
    XSync(display_, False);
    XWindowAttributes root{};
    XGetWindowAttributes(display_, DefaultRootWindow(display_), &root);
    ready_ = (root.your_event_mask & SubstructureRedirectMask) != 0;
    thread_ = std::thread(&MapDroppingWindowManager::Serve, this);
}

MapDroppingWindowManager::~MapDroppingWindowManager()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (display_ != nullptr)
        XCloseDisplay(display_);
}

void MapDroppingWindowManager::Serve()
{
    while (!stop_) {
        if (XPending(display_) == 0) {
            pollfd connection{ConnectionNumber(display_), POLLIN, 0};
            poll(&connection, 1, 20);
            continue;
        }
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == MapRequest) {
            const int request = ++requests_;
            if (drops_ >= 0 && request > drops_)
                XMapWindow(display_, event.xmaprequest.window);
        } else if (event.type == ConfigureRequest) {
            // Granted as asked, as a window manager without frames does.
            const XConfigureRequestEvent &asked = event.xconfigurerequest;
            XWindowChanges changes{};
            changes.x = asked.x;
            changes.y = asked.y;
            changes.width = asked.width;
            changes.height = asked.height;
            changes.border_width = asked.border_width;
            changes.sibling = asked.above;
            changes.stack_mode = asked.detail;
            XConfigureWindow(display_, asked.window, static_cast<unsigned>(asked.value_mask),
                             &changes);
        }
        XFlush(display_);
    }
}

Compositor::Compositor(const std::string &display)
    // Without a configuration picom draws no shadows and fades nothing: what
    // a window shows reaches the screen unchanged.
    : process_(std::make_unique<ChildProcess>(
          kProgram.name, std::vector<std::string>{"--backend", "xrender", "--config", "/dev/null"},
          std::vector<EnvironmentChange>{{"DISPLAY", display}},
          ChildOptions(ChildErrors::JoinOutput)))
{
    ready_ = WaitForSelectionOwner(display, "_NET_WM_CM_S0", *process_);
}

Weston::Weston(const std::string &xDisplay, bool xwayland, WestonRenderer renderer, int scale)
    : socket_("corvellasyne-" + std::to_string(getpid()))
{
    const std::string &runtimeDir = runtimeDir_.Path();
    if (runtimeDir.empty())
        return;
    // weston draws the X pointer onto its screen once the pointer enters its
    // window, and its window comes to lie under the X server's pointer, in
    // the middle of the screen, where it would stand over the windows on
    // weston's screen: the pointer is put out of the way first.
    PointerOutOfWestonsWindow(xDisplay);
    // The pixman renderer needs no GPU. GL is the X11 backend's own choice
    // (weston 10 has no option that names it), which the log confirms.
    const bool gl = renderer == WestonRenderer::Gl;
    std::vector<std::string> arguments = {
        "--backend=x11-backend.so",          "--socket=" + socket_,
        "--width=" + std::to_string(kWidth), "--height=" + std::to_string(kHeight),
        "--scale=" + std::to_string(scale),  "--debug"};
    if (!gl)
        arguments.emplace_back("--use-pixman");
    if (xwayland)
        arguments.emplace_back("--xwayland");
    process_ = std::make_unique<ChildProcess>(
        kProgram.name, arguments,
        std::vector<EnvironmentChange>{
            {"DISPLAY", xDisplay}, {"XDG_RUNTIME_DIR", runtimeDir}, {"WAYLAND_DISPLAY", "", true}},
        ChildOptions(ChildErrors::JoinOutput));

    const std::string socketPath = runtimeDir + "/" + socket_;
    ready_ = ReadyWhileRunning(
        *process_,
        [&] {
            if (xwayland)
                xwaylandDisplay_ = XwaylandDisplayIn(process_->Output());
            return std::filesystem::exists(socketPath) && (!xwayland || !xwaylandDisplay_.empty());
        },
        "weston's socket");
    // Its renderer is set up before its socket is made.
    ready_ = ready_ && (!gl || UsesGlRenderer(process_->Output()));
}

std::vector<EnvironmentChange> Weston::WaylandEnvironment() const
{
    return {{"XDG_RUNTIME_DIR", runtimeDir_.Path()}, {"WAYLAND_DISPLAY", socket_}};
}

std::string Weston::SceneGraph() const
{
    std::string graph;
    if (RunToEnd(kDebug.name, {"scene-graph"}, WaylandEnvironment(), kServerDeadline, &graph) != 0)
        return "";
    return graph;
}

void Weston::Kill()
{
    if (process_ != nullptr && process_->Running()) {
        kill(process_->Pid(), SIGKILL);
        process_->WaitForExit(kServerDeadline);
    }
}

namespace {

// `command` run to its end under `wrapper` (setpriv, or nothing); its exit status.
int RunUnder(const std::vector<std::string> &wrapper, const std::vector<std::string> &command,
             const std::vector<EnvironmentChange> &environment, std::string *output = nullptr)
{
    std::vector<std::string> whole = wrapper;
    whole.insert(whole.end(), command.begin(), command.end());
    return RunToEnd(whole.front(), std::vector<std::string>(whole.begin() + 1, whole.end()),
                    environment, kServerDeadline, output);
}

// The entry of `folder` whose name starts with `prefix` and is no lock file;
// empty if there is none yet.
std::string EntryStartingWith(const std::string &folder, const std::string &prefix)
{
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(folder, error)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && name.find(".lock") == std::string::npos)
            return name;
    }
    return "";
}

// The object of sway's tree (swaymsg -t get_tree) that holds `member`, as
// text; empty if there is none. swaymsg's JSON is read only as far as the
// tests need, by its braces: none of the tests' packages reads JSON.
std::string ObjectHolding(const std::string &tree, const std::string &member)
{
    const std::size_t at = tree.find(member);
    if (at == std::string::npos)
        return "";
    // Back over the members before it, whose own objects are closed, to its
    // opening brace; then on to the brace that closes it.
    std::size_t start = at;
    for (int depth = 0; start > 0; --start) {
        if (tree[start - 1] == '}')
            ++depth;
        if (tree[start - 1] == '{' && depth-- == 0)
            break;
    }
    if (start == 0)
        return "";
    std::size_t end = start;
    for (int depth = 1; end < tree.size() && depth > 0; ++end) {
        if (tree[end] == '{')
            ++depth;
        if (tree[end] == '}')
            --depth;
    }
    return tree.substr(start - 1, end - start + 1);
}

// A binary PPM (P6, as grim writes it with -t ppm) as 0x00RRGGBB pixels.
bool ReadPpm(const std::string &bytes, Capture &picture)
{
    std::istringstream in(bytes);
    std::string magic;
    int width = 0;
    int height = 0;
    int maximum = 0;
    if (!(in >> magic >> width >> height >> maximum) || magic != "P6" || maximum != 255 ||
        width <= 0 || height <= 0)
        return false;
    // One whitespace byte ends the header.
    const std::size_t start = static_cast<std::size_t>(in.tellg()) + 1;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (bytes.size() < start + 3 * count)
        return false;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto byte = [&](std::size_t k) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[start + 3 * i + k]));
        };
        picture.pixels[i] = byte(0) << 16 | byte(1) << 8 | byte(2);
    }
    return true;
}

}  // namespace

std::ostream &operator<<(std::ostream &out, const SwayRect &rect)
{
    return out << rect.width << " x " << rect.height << " at (" << rect.x << ", " << rect.y << ")";
}

Sway::Sway(int outputWidth, int outputHeight, double scale)
{
    const std::string &folder = folder_.Path();
    if (folder.empty()) {
        cannotRun_ = "no temporary folder for sway";
        return;
    }
    if (geteuid() == 0) {
        const passwd *nobody = getpwnam("nobody");
        if (nobody == nullptr) {
            cannotRun_ = "sway will not run as root, and there is no user nobody to run it as";
            return;
        }
        // A Wayland runtime folder must be its user's own, mode 0700 (as made).
        if (chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
            cannotRun_ = "cannot give " + folder + " to nobody";
            return;
        }
        // The parent-death signal that ends a child with the test is lost
        // when setpriv changes the user, unless it is kept.
        asItsUser_ = {kSetpriv.name,
                      "--reuid=" + std::to_string(nobody->pw_uid),
                      "--regid=" + std::to_string(nobody->pw_gid),
                      "--clear-groups",
                      "--pdeathsig",
                      "keep",
                      "--"};
        if (RunUnder(asItsUser_, {"test", "-w", folder, "-a", "-x", folder}, {}) != 0) {
            cannotRun_ = "nobody cannot reach " + folder + " (set TMPDIR to a folder it can reach)";
            return;
        }
    }
    // No bar, and no XWayland, which would give the program an X display to
    // take first. On an output of the window's logical size, no border
    // either: the window fills the output.
    std::ostringstream settings;
    settings << "output HEADLESS-1 resolution " << outputWidth << "x" << outputHeight << " scale "
             << scale << "\nxwayland disable\n";
    if (outputWidth == kWindowWidth * scale && outputHeight == kWindowHeight * scale)
        settings << "default_border none\ndefault_floating_border none\n";
    const std::string config = folder + "/config";
    std::ofstream(config) << settings.str();
    // The pixman renderer needs no GPU.
    std::vector<std::string> command = asItsUser_;
    command.insert(command.end(), {kProgram.name, "--config", config});
    process_ = std::make_unique<ChildProcess>(
        command.front(), std::vector<std::string>(command.begin() + 1, command.end()),
        std::vector<EnvironmentChange>{{"XDG_RUNTIME_DIR", folder},
                                       {"HOME", folder},
                                       {"WLR_BACKENDS", "headless"},
                                       {"WLR_LIBINPUT_NO_DEVICES", "1"},
                                       {"WLR_RENDERER", "pixman"},
                                       {"WAYLAND_DISPLAY", "", true},
                                       {"DISPLAY", "", true},
                                       {"SWAYSOCK", "", true},
                                       {"I3SOCK", "", true},
                                       {"XDG_CONFIG_HOME", "", true}},
        ChildOptions(ChildErrors::JoinOutput));
    ready_ = ReadyWhileRunning(
        *process_,
        [&] {
            socket_ = EntryStartingWith(folder, "wayland-");
            const std::string ipc = EntryStartingWith(folder, "sway-ipc.");
            if (socket_.empty() || ipc.empty())
                return false;
            ipcSocket_ = folder + "/" + ipc;
            return Message({"-t", "get_outputs"}) == 0;
        },
        "sway's sockets");
}

std::string Sway::ReachableCopy(const std::string &program) const
{
    if (asItsUser_.empty())
        return program;
    const std::string copy =
        folder_.Path() + "/" + std::filesystem::path(program).filename().string();
    std::error_code error;
    std::filesystem::copy_file(program, copy, std::filesystem::copy_options::overwrite_existing,
                               error);
    return error ? std::string() : copy;
}

std::vector<EnvironmentChange> Sway::WaylandEnvironment() const
{
    return {{"XDG_RUNTIME_DIR", folder_.Path()},
            {"WAYLAND_DISPLAY", socket_},
            {"HOME", folder_.Path()}};
}

int Sway::Message(const std::vector<std::string> &arguments, std::string *output) const
{
    std::vector<std::string> command = {kSwaymsg.name, "--socket", ipcSocket_};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunUnder(asItsUser_, command, {}, output);
}

std::string Sway::ProgramsNode() const
{
    std::string tree;
    if (Message({"-t", "get_tree"}, &tree) != 0)
        return "";
    return ObjectHolding(tree, "\"app_id\": \"corvellasyne\"");
}

SwayRect Sway::RectOf(const std::string &node, const std::string &name)
{
    SwayRect rect;
    const std::size_t at = node.find("\"" + name + "\": {");
    if (at == std::string::npos)
        return rect;
    const auto number = [&](const char *key) {
        const std::size_t found = node.find(std::string("\"") + key + "\": ", at);
        return found == std::string::npos
                   ? -1L
                   : std::strtol(node.c_str() + found + std::string(key).size() + 4, nullptr, 10);
    };
    rect.x = number("x");
    rect.y = number("y");
    rect.width = number("width");
    rect.height = number("height");
    return rect;
}

bool Sway::GrabScreen(Capture &shown) const
{
    // Written where sway's user may write, read back by the test.
    const std::string path = folder_.Path() + "/screen.ppm";
    return RunUnder(asItsUser_, {kGrim.name, "-t", "ppm", path}, WaylandEnvironment()) == 0 &&
           ReadPpm(ReadWholeFile(path), shown);
}

void Sway::Kill()
{
    if (process_ != nullptr && process_->Running()) {
        kill(process_->Pid(), SIGKILL);
        process_->WaitForExit(kServerDeadline);
    }
}
