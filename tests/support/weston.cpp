// SPDX-License-Identifier: MIT
#include "support/weston.h"

#include "support/deadlines.h"
#include "support/x_connection.h"
#include "support/xvfb_server.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace {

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

// Links libdecor's cairo plugin into `folder` where libdecor's own folder
// holds another plugin too; whether it did.
bool LinkCairoAlone(const std::string &folder)
{
    const std::filesystem::path plugins = CORVELLASYNE_LIBDECOR_PLUGINS;
    const std::string cairo = "libdecor-cairo.so";
    std::error_code error;
    bool others = false;
    for (const auto &entry : std::filesystem::directory_iterator(plugins, error))
        others = others || entry.path().filename() != cairo;
    if (error || !others || !std::filesystem::exists(plugins / cairo))
        return false;
    std::filesystem::create_symlink(plugins / cairo, std::filesystem::path(folder) / cairo, error);
    return !error;
}

std::unique_ptr<WaylandDesktop> StartWeston(const std::string &xDisplay)
{
    return std::make_unique<Weston>(xDisplay, false);
}

}  // namespace

// Its runtime folder goes after weston, which ends its XWayland and its
// own clients.
Weston::Weston(const std::string &xDisplay, bool xwayland, WestonRenderer renderer, int scale)
    : WaylandDesktop(kProgram.name, "xdg"), xDisplay_(xDisplay),
      socket_("corvellasyne-" + std::to_string(getpid()))
{
    const std::string &runtimeDir = Folder();
    if (runtimeDir.empty())
        return;
    // weston draws the X pointer onto its screen once the pointer enters its
    // window, and its window comes to lie under the X server's pointer, in
    // the middle of the screen, where it would stand over the windows on
    // weston's screen: the pointer is put out of the way first, in the
    // corner far from weston's window.
    {
        XConnection x(xDisplay);
        if (x.Connected())
            x.MovePointerToCorner();
    }
    // The pixman renderer needs no GPU. GL is the X11 backend's own choice
    // (weston 10 has no option that names it), which the log confirms.
    const bool gl = renderer == WestonRenderer::Gl;
    std::vector<std::string> arguments = {
        "--backend=x11-backend.so", "--width=" + std::to_string(kWidth),
        "--height=" + std::to_string(kHeight), "--scale=" + std::to_string(scale)};
    if (!gl)
        arguments.emplace_back("--use-pixman");
    if (xwayland)
        arguments.emplace_back("--xwayland");
    const bool listening = Launch(arguments, {{"DISPLAY", xDisplay}}, xwayland);
    // Its renderer is set up before its socket is made.
    SetReady(listening && (!gl || UsesGlRenderer(Output())));
}

Weston::Weston(WestonHeadless /*headless*/)
    : WaylandDesktop(kProgram.name, "xdg"), socket_("corvellasyne-" + std::to_string(getpid()))
{
    SetReady(
        Launch({"--backend=headless-backend.so", "--use-pixman"}, {{"DISPLAY", "", true}}, false));
}

bool Weston::Launch(std::vector<std::string> arguments, std::vector<EnvironmentChange> environment,
                    bool xwayland)
{
    const std::string &runtimeDir = Folder();
    if (runtimeDir.empty())
        return false;
    cairoAlone_ = LinkCairoAlone(cairoPlugin_.Path());
    arguments.push_back("--socket=" + socket_);
    arguments.emplace_back("--debug");
    environment.push_back({"XDG_RUNTIME_DIR", runtimeDir});
    environment.push_back({"WAYLAND_DISPLAY", "", true});
    Start(kProgram.name, arguments, environment);

    const std::string socketPath = runtimeDir + "/" + socket_;
    return HoldsWhileRunning(
        [&] {
            if (xwayland)
                xwaylandDisplay_ = XwaylandDisplayIn(Output());
            return std::filesystem::exists(socketPath) && (!xwayland || !xwaylandDisplay_.empty());
        },
        "weston's socket");
}

const WaylandDesktopKind Weston::kKind = {{kProgram}, StartWeston};

std::vector<std::string> Weston::XServerArguments(int scale)
{
    if (scale == 1)
        return {};
    const int width = kWidth * scale + XvfbServer::kWidth - kWidth;
    const int height = kHeight * scale + XvfbServer::kHeight - kHeight;
    return {"-screen", "0", std::to_string(width) + "x" + std::to_string(height) + "x24"};
}

std::vector<EnvironmentChange> Weston::WaylandEnvironment() const
{
    std::vector<EnvironmentChange> environment = {{"XDG_RUNTIME_DIR", Folder()},
                                                  {"WAYLAND_DISPLAY", socket_}};
    if (cairoAlone_)
        environment.push_back({"LIBDECOR_PLUGIN_DIR", cairoPlugin_.Path()});
    return environment;
}

RunOptions Weston::XwaylandClientRun(const RunOptions &run) const
{
    RunOptions client = run;
    client.environment = {{"DISPLAY", xwaylandDisplay_},
                          {"WAYLAND_DISPLAY", "", true},
                          {"SDL_VIDEODRIVER", "", true}};
    client.environment.insert(client.environment.end(), run.environment.begin(),
                              run.environment.end());
    return client;
}

bool Weston::GrabScreen(Capture &shown) const
{
    if (xDisplay_.empty())
        return false;
    XConnection x(xDisplay_);
    return x.Connected() && x.GrabScreen(shown);
}

std::string Weston::SceneGraph() const
{
    std::string graph;
    if (RunToEnd(kDebug.name, {"scene-graph"}, WaylandEnvironment(), kServerDeadline, &graph) != 0)
        return "";
    return graph;
}
