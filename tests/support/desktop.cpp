// SPDX-License-Identifier: MIT
#include "support/desktop.h"

#include "support/deadlines.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

// Asks `ready` again and again until it holds, `process` has ended or the
// server's deadline has passed; whether it held.
template <typename Ready> bool WaitWhileRunning(ChildProcess &process, Ready ready)
{
    const auto end = std::chrono::steady_clock::now() + kServerDeadline;
    while (process.Running() && std::chrono::steady_clock::now() < end) {
        if (ready())
            return true;
        std::this_thread::sleep_for(kLookAgain);
    }
    return false;
}

// A compositor says it has taken over a screen by owning the X selection
// named for that job, _NET_WM_CM_S0.
bool WaitForSelectionOwner(const std::string &display, const char *selection, ChildProcess &owner)
{
    Display *connection = XOpenDisplay(display.c_str());
    if (connection == nullptr)
        return false;
    const Atom atom = XInternAtom(connection, selection, False);
    const bool owned =
        WaitWhileRunning(owner, [&] { return XGetSelectionOwner(connection, atom) != None; });
    XCloseDisplay(connection);
    return owned;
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

WindowManager::WindowManager(const std::string &display) : folder_(NewTemporaryFolder("xdg"))
{
    if (folder_.empty())
        return;
    // openbox owns WM_S0 early in its start, before it has taken its keys
    // and the windows already there; it runs its startup command once it
    // has done all that.
    const std::string started = folder_ + "/started";
    process_ = std::make_unique<ChildProcess>(
        kProgram.name, std::vector<std::string>{"--sm-disable", "--startup", "touch " + started},
        std::vector<EnvironmentChange>{{"DISPLAY", display}},
        ChildOptions(ChildErrors::JoinOutput));
    ready_ = WaitWhileRunning(*process_, [&] { return std::filesystem::exists(started); });
}

WindowManager::~WindowManager()
{
    process_.reset();
    RemoveFolder(folder_);
}

MapDroppingWindowManager::MapDroppingWindowManager(const std::string &display, int drops)
    : display_(XOpenDisplay(display.c_str())), drops_(drops)
{
    if (display_ == nullptr)
        return;
    // Only one client can take the map requests: if the screen had a window
    // manager already, this one is not ready (XSession records the error).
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

Weston::Weston(const std::string &xDisplay, bool xwayland)
    : runtimeDir_(NewTemporaryFolder("xdg")), socket_("corvellasyne-" + std::to_string(getpid()))
{
    if (runtimeDir_.empty())
        return;
    // The pixman renderer needs no GPU.
    std::vector<std::string> arguments = {
        "--backend=x11-backend.so", "--use-pixman", "--socket=" + socket_,
        "--width=" + std::to_string(kWidth), "--height=" + std::to_string(kHeight)};
    if (xwayland)
        arguments.emplace_back("--xwayland");
    process_ = std::make_unique<ChildProcess>(
        kProgram.name, arguments,
        std::vector<EnvironmentChange>{
            {"DISPLAY", xDisplay}, {"XDG_RUNTIME_DIR", runtimeDir_}, {"WAYLAND_DISPLAY", "", true}},
        ChildOptions(ChildErrors::JoinOutput));

    const std::string socketPath = runtimeDir_ + "/" + socket_;
    ready_ = WaitWhileRunning(*process_, [&] {
        if (xwayland)
            xwaylandDisplay_ = XwaylandDisplayIn(process_->Output());
        return std::filesystem::exists(socketPath) && (!xwayland || !xwaylandDisplay_.empty());
    });
}

Weston::~Weston()
{
    // weston first, which ends its XWayland and its own clients; then its folder.
    process_.reset();
    RemoveFolder(runtimeDir_);
}

std::vector<EnvironmentChange> Weston::WaylandEnvironment() const
{
    return {{"XDG_RUNTIME_DIR", runtimeDir_}, {"WAYLAND_DISPLAY", socket_}};
}
