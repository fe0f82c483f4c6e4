// SPDX-License-Identifier: MIT
#include "support/window_manager.h"

#include "support/x_connection.h"

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// Each kind's name, as a test's name has it, and its program.
struct Kind {
    WindowManagerKind kind;
    const char *name;
    PackagedProgram program;
};

constexpr Kind kKinds[] = {
    {WindowManagerKind::Openbox, "Openbox", WindowManager::kProgram},
    {WindowManagerKind::Fluxbox, "Fluxbox", {"fluxbox", "fluxbox"}},
    {WindowManagerKind::Awesome, "Awesome", {"awesome", "awesome"}},
    {WindowManagerKind::Icewm, "Icewm", {"icewm", "icewm"}},
    {WindowManagerKind::I3, "I3", {"i3", "i3-wm"}},
    {WindowManagerKind::Matchbox,
     "Matchbox",
     {"matchbox-window-manager", "matchbox-window-manager"}},
};

const Kind &KindOf(WindowManagerKind kind)
{
    for (const Kind &each : kKinds)
        if (each.kind == kind)
            return each;
    return kKinds[0];
}

// A window manager says it manages the screen with a window of its own,
// named on the root window and on itself by _NET_SUPPORTING_WM_CHECK.
bool ManagesTheScreen(XConnection &x)
{
    const char *const check = "_NET_SUPPORTING_WM_CHECK";
    const Window own = x.NamedWindow(x.Root(), check);
    return own != None && x.NamedWindow(own, check) == own;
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

}  // namespace

PackagedProgram WindowManager::ProgramOf(WindowManagerKind kind)
{
    return KindOf(kind).program;
}

const char *WindowManager::NameOf(WindowManagerKind kind)
{
    return KindOf(kind).name;
}

WindowManager::WindowManager(const std::string &display, WindowManagerKind kind, WindowRule rule,
                             const RuledWindow &ruled)
    : DesktopProcess(ProgramOf(kind).name, "wm")
{
    const std::string &folder = Folder();
    if (folder.empty())
        return;
    const std::vector<std::string> arguments = ConfigureWindowManager(kind, rule, ruled, folder);
    // Its own HOME and configuration folder, so that nothing of the user's
    // (or of another test's) is read or written; no session bus, so that
    // none is started for it.
    Start(ProgramOf(kind).name, arguments,
          {{"DISPLAY", display},
           {"HOME", folder},
           {"XDG_CONFIG_HOME", folder + "/config"},
           {"ICEWM_PRIVCFG", folder + "/icewm"},
           {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"}});
    // openbox says it manages the screen early in its start, before it has
    // taken its keys and the windows already there; it runs its startup
    // command once it has done all that.
    XConnection x(display);
    const bool managing = x.Connected() && HoldsWhileRunning([&] { return ManagesTheScreen(x); },
                                                             "_NET_SUPPORTING_WM_CHECK");
    const std::string started = folder + "/started";
    SetReady(managing && (kind != WindowManagerKind::Openbox ||
                          HoldsWhileRunning([&] { return std::filesystem::exists(started); },
                                            "openbox's startup command")));
}
