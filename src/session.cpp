// SPDX-License-Identifier: MIT
#include "session.h"

#include "csdl.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(CORVELLASYNE_WAYLAND)
#include <dirent.h>
#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#endif

CSession session;

namespace {

const char *const kWayland = "wayland";
const char *const kX11 = "x11";

// SDL's video drivers that show nothing: offscreen draws into memory, dummy
// and evdev (the dummy with the console's keys) nowhere at all. They are for
// tests and servers. SDL 2.26 falls back to offscreen where it finds no
// display, and the program would then draw its passes into nothing and wait
// for a close that cannot come: they are used only when SDL_VIDEODRIVER
// names one.
bool ShowsNothing(const char *driver)
{
    for (const char *blind : {"offscreen", "dummy", "evdev"}) {
        if (std::strcmp(driver, blind) == 0)
            return true;
    }
    return false;
}

bool IsSet(const char *variable)
{
    const char *value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

#if defined(CORVELLASYNE_WAYLAND)
// How long the compositor is given to say what it offers. One that serves
// a session answers within a millisecond, and within tens of them on a
// loaded machine; one swapped out under memory pressure is paged in within
// a few hundred. One that has not answered in a second is stopped (under a
// debugger, a frozen nested session) or as good as stopped, and the user
// should not wait longer for the window to come up on the X display
// instead.
constexpr std::chrono::milliseconds kAnswerDeadline(1000);

// What the compositor's registry says it offers.
struct Offers {
    bool serverSideFrames = false;
    // Input: without a seat nobody can close a window there.
    bool seat = false;
};

extern "C" void OnGlobal(void *data, wl_registry * /*registry*/, std::uint32_t /*name*/,
                         const char *interface, std::uint32_t /*version*/)
{
    Offers &offers = *static_cast<Offers *>(data);
    if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0)
        offers.serverSideFrames = true;
    if (std::strcmp(interface, "wl_seat") == 0)
        offers.seat = true;
}

extern "C" void OnGlobalRemove(void * /*data*/, wl_registry * /*registry*/, std::uint32_t /*name*/)
{
}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

extern "C" void OnDone(void *data, wl_callback * /*callback*/, std::uint32_t /*serial*/)
{
    *static_cast<bool *>(data) = true;
}

const wl_callback_listener kDoneListener = {OnDone};

// Reads what the compositor has sent and hands it to the listeners,
// waiting for it until `deadline` at most; false once that has passed or
// the connection has failed. libwayland's own round trip would wait for
// ever on a compositor that has stopped: the connection is accepted by the
// system, and then nothing answers.
bool DispatchUntil(wl_display *display, std::chrono::steady_clock::time_point deadline)
{
    if (wl_display_prepare_read(display) != 0)
        return wl_display_dispatch_pending(display) >= 0;  // read already
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(display);
        return false;
    }
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd answer{wl_display_get_fd(display), POLLIN, 0};
    const int ready = left.count() > 0 ? poll(&answer, 1, static_cast<int>(left.count())) : 0;
    if (ready <= 0) {
        wl_display_cancel_read(display);
        // Another signal than those that end the program: waited again,
        // within the same deadline.
        return ready < 0 && errno == EINTR;
    }
    return wl_display_read_events(display) >= 0 && wl_display_dispatch_pending(display) >= 0;
}

// Asks the compositor on the session's socket what it offers, on a
// connection of the program's own that is closed again before SDL opens
// its; false if none answers there within the deadline.
bool AskTheCompositor(Offers &offers)
{
    const auto deadline = std::chrono::steady_clock::now() + kAnswerDeadline;
    wl_display *display = wl_display_connect(nullptr);
    if (display == nullptr)
        return false;
    bool answered = false;
    wl_registry *registry = wl_display_get_registry(display);
    // The compositor answers in order: once it is done with the sync asked
    // after the registry, it has listed every global.
    wl_callback *sync = registry != nullptr ? wl_display_sync(display) : nullptr;
    if (sync != nullptr) {
        static_cast<void>(wl_registry_add_listener(registry, &kRegistryListener, &offers));
        static_cast<void>(wl_callback_add_listener(sync, &kDoneListener, &answered));
        while (!answered && DispatchUntil(display, deadline)) {
        }
        wl_callback_destroy(sync);
    }
    if (registry != nullptr)
        wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return answered;
}

// The first SDL known to start its Wayland driver on a compositor without a seat.
constexpr int kFirstSurvivingNoSeat = SDL_VERSIONNUM(2, 32, 0);

// SDL's Wayland driver starts on a compositor without a seat.
bool SurvivesNoSeat()
{
    // SDL 2.26's Wayland driver dies by SIGSEGV as it starts on a compositor
    // without a seat, before it could say anything; SDL 2.32 and SDL3
    // (sdl2-compat, which says 2.32 too) make the window there. Those in
    // between, untried, are taken for 2.26: the no-display line is better
    // than a crash.
    SDL_version linked{};
    sdl.GetVersion(&linked);
    return SDL_VERSIONNUM(linked.major, linked.minor, linked.patch) >= kFirstSurvivingNoSeat;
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

std::string CSession::VideoDrivers()
{
    std::vector<std::string> onScreen;
    const int count = sdl.GetNumVideoDrivers();
    for (int i = 0; i < count; ++i) {
        const char *driver = sdl.GetVideoDriver(i);
        if (driver != nullptr && !ShowsNothing(driver))
            onScreen.emplace_back(driver);
    }
    std::string drivers;
    for (const std::string &driver : OrderVideoDrivers(onScreen)) {
        if (!drivers.empty())
            drivers += ',';
        drivers += driver;
    }
    return drivers;
}

std::vector<std::string> CSession::OrderVideoDrivers(const std::vector<std::string> &drivers)
{
    const bool hasWayland = std::find(drivers.begin(), drivers.end(), kWayland) != drivers.end();
    const Place wayland = hasWayland ? PlaceOfWayland() : Place::Nowhere;
    std::vector<std::string> ordered;
    if (wayland == Place::First)
        ordered.emplace_back(kWayland);
    bool placed = wayland != Place::AfterX11;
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

CSession::Place CSession::PlaceOfWayland()
{
    if (!WaylandReachable())
        return Place::Nowhere;
    // A socket handed over is the compositor's that started the program:
    // its session is a Wayland one. Asking it here would use the socket up
    // (libwayland takes it once), so it is taken at its word.
    if (IsSet("WAYLAND_SOCKET"))
        return Place::First;
    if (!IsSet("WAYLAND_DISPLAY"))
        return Place::AfterX11;
#if defined(CORVELLASYNE_WAYLAND)
    Offers offers;
    // Stopped, gone or slower than the deadline: SDL's own wait on it comes
    // after X11, where the session has no X display to offer instead.
    if (!AskTheCompositor(offers))
        return Place::AfterX11;
    if (!offers.seat)
        return SurvivesNoSeat() ? Place::AfterX11 : Place::Nowhere;
    return offers.serverSideFrames || LibdecorCanDrawAFrame() ? Place::First : Place::AfterX11;
#else
    return Place::AfterX11;
#endif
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
