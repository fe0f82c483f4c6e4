// SPDX-License-Identifier: MIT
#include "session.h"

#include <algorithm>
#include <cstdlib>

#if defined(CORVELLASYNE_WAYLAND)
#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstring>
#endif

CSession session;

namespace {

const char *const kWayland = "wayland";
const char *const kX11 = "x11";

bool IsSet(const char *variable)
{
    const char *value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

#if defined(CORVELLASYNE_WAYLAND)
// What the compositor's registry says it offers.
struct Offers {
    bool serverSideFrames = false;
};

extern "C" void OnGlobal(void *data, wl_registry * /*registry*/, std::uint32_t /*name*/,
                         const char *interface, std::uint32_t /*version*/)
{
    if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0)
        static_cast<Offers *>(data)->serverSideFrames = true;
}

extern "C" void OnGlobalRemove(void * /*data*/, wl_registry * /*registry*/, std::uint32_t /*name*/)
{
}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

// Asks the compositor on the session's socket what it offers, on a
// connection of the program's own that is closed again before SDL opens
// its; false if none answers there.
bool AskTheCompositor(Offers &offers)
{
    wl_display *display = wl_display_connect(nullptr);
    if (display == nullptr)
        return false;
    bool answered = false;
    wl_registry *registry = wl_display_get_registry(display);
    if (registry != nullptr) {
        static_cast<void>(wl_registry_add_listener(registry, &kRegistryListener, &offers));
        answered = wl_display_roundtrip(display) >= 0;
        wl_registry_destroy(registry);
    }
    wl_display_disconnect(display);
    return answered;
}

bool HoldsAPlugin(const std::string &folder)
{
    DIR *entries = opendir(folder.c_str());
    if (entries == nullptr)
        return false;
    bool found = false;
    while (const dirent *entry = readdir(entries)) {
        const std::string name = entry->d_name;
        const std::string suffix = ".so";
        if (name.rfind("libdecor-", 0) == 0 && name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            found = true;
            break;
        }
    }
    closedir(entries);
    return found;
}

// Whether libdecor, with which SDL draws a frame where the compositor draws
// none, can draw one: it is installed, and one of its folders of plugins
// holds one. Without a plugin it still makes the window, frameless. It is
// looked for where libwayland was loaded from, the folder of the libraries
// (libdecor-0.so.0 there, its plugins in libdecor/plugins-1 below it unless
// LIBDECOR_PLUGIN_DIR names its own folders, as libdecor reads them).
bool LibdecorCanDrawAFrame()
{
    Dl_info where{};
    void *const connect = dlsym(RTLD_DEFAULT, "wl_display_connect");
    if (connect == nullptr || dladdr(connect, &where) == 0 || where.dli_fname == nullptr)
        return false;
    std::string libraries = where.dli_fname;
    libraries.erase(libraries.find_last_of('/') + 1);
    if (access((libraries + "libdecor-0.so.0").c_str(), R_OK) != 0)
        return false;
    const char *own = std::getenv("LIBDECOR_PLUGIN_DIR");
    std::string folders = own != nullptr ? own : libraries + "libdecor/plugins-1";
    for (std::size_t start = 0; start <= folders.size();) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        if (end > start && HoldsAPlugin(folders.substr(start, end - start)))
            return true;
        start = end + 1;
    }
    return false;
}
#endif

}  // namespace

std::vector<std::string> CSession::OrderVideoDrivers(const std::vector<std::string> &drivers)
{
    const bool hasWayland = std::find(drivers.begin(), drivers.end(), kWayland) != drivers.end();
    const bool reachable = hasWayland && WaylandReachable();
    const bool waylandFirst = reachable && WaylandFramesWindows();
    std::vector<std::string> ordered;
    if (waylandFirst)
        ordered.emplace_back(kWayland);
    bool placed = waylandFirst || !reachable;
    for (const std::string &driver : drivers) {
        if (driver == kWayland)
            continue;
        ordered.push_back(driver);
        // Right after X11, where SDL2 has it.
        if (!placed && driver == kX11) {
            ordered.emplace_back(kWayland);
            placed = true;
        }
    }
    if (!placed)
        ordered.emplace_back(kWayland);
    return ordered;
}

bool CSession::WaylandReachable()
{
    // libwayland takes a socket handed over by the compositor that started
    // the program (WAYLAND_SOCKET), a full path, or a name in
    // XDG_RUNTIME_DIR (wayland-0 if WAYLAND_DISPLAY names none).
    const char *name = std::getenv("WAYLAND_DISPLAY");
    return IsSet("WAYLAND_SOCKET") || (name != nullptr && name[0] == '/') ||
           IsSet("XDG_RUNTIME_DIR");
}

bool CSession::WaylandFramesWindows()
{
    // A socket handed over is the compositor's that started the program:
    // its session is a Wayland one. Asking it here would use the socket up
    // (libwayland takes it once), so it is taken at its word.
    if (IsSet("WAYLAND_SOCKET"))
        return true;
    if (!IsSet("WAYLAND_DISPLAY"))
        return false;
#if defined(CORVELLASYNE_WAYLAND)
    Offers offers;
    if (!AskTheCompositor(offers))
        return false;
    return offers.serverSideFrames || LibdecorCanDrawAFrame();
#else
    return false;
#endif
}
