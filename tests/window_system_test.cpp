// SPDX-License-Identifier: MIT
// The window shown through CWindowSystem in the test's own process, on SDL's
// X11 driver in an Xvfb of the test's own without a window manager: nothing
// of the watch outlives Show, and an X error other than SDL's own late
// focus request still ends the program.
// GoogleTest before Xlib, whose macros would break it.
#include "support/needed_programs.h"

#include "support/sdl_started.h"
#include "support/xvfb_server.h"
#include "window_system.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

// Every case is over in a few seconds; one that hangs in the window system
// is ended by SIGALRM, which reports it, instead of waiting for CTest's timeout.
constexpr unsigned kHangSeconds = 120;

// SIGALRM after `seconds`, called off when it goes.
class HangAlarm
{
public:
    explicit HangAlarm(unsigned seconds) { alarm(seconds); }
    ~HangAlarm() { alarm(0); }
    HangAlarm(const HangAlarm &) = delete;
    HangAlarm &operator=(const HangAlarm &) = delete;
};

int ThreadsOfThisProcess()
{
    int threads = 0;
    for ([[maybe_unused]] const auto &task : std::filesystem::directory_iterator("/proc/self/task"))
        ++threads;
    return threads;
}

// SDL's X11 driver in the test's own process, with a hidden window on the
// server: a client of the test's own, ended before the server goes.
class SdlOnServer
{
public:
    explicit SdlOnServer(const std::string &display);
    ~SdlOnServer();
    SdlOnServer(const SdlOnServer &) = delete;
    SdlOnServer &operator=(const SdlOnServer &) = delete;

    // What failed on the way to the window; empty once it is there.
    const std::string &Failure() const { return failure_; }
    SDL_Window *Window() const { return window_; }
    // SDL's own connection to the server, and the window there.
    Display *XDisplay() const { return display_; }
    ::Window XWindow() const { return xWindow_; }

private:
    std::string failure_;
    // Started once DISPLAY names the server; quit after the window is destroyed.
    std::optional<SdlStarted> sdl_;
    SDL_Window *window_ = nullptr;
    Display *display_ = nullptr;
    ::Window xWindow_ = None;
};

// The test window's width and height.
constexpr int kSide = 64;

SdlOnServer::SdlOnServer(const std::string &display)
{
    setenv("DISPLAY", display.c_str(), 1);
    sdl_.emplace(SDL_INIT_VIDEO, "x11");
    failure_ = sdl_->Failure();
    if (!failure_.empty())
        return;
    window_ = SDL_CreateWindow("window system", 0, 0, kSide, kSide, SDL_WINDOW_HIDDEN);
    if (window_ == nullptr) {
        failure_ = std::string("SDL_CreateWindow: ") + SDL_GetError();
        return;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) != SDL_TRUE) {
        failure_ = std::string("SDL_GetWindowWMInfo: ") + SDL_GetError();
        return;
    }
    if (info.subsystem != SDL_SYSWM_X11) {
        failure_ = "SDL's window is not an X11 window";
        return;
    }
    display_ = info.info.x11.display;
    xWindow_ = info.info.x11.window;
}

SdlOnServer::~SdlOnServer()
{
    if (window_ != nullptr)
        SDL_DestroyWindow(window_);
}

// An Xvfb of the test's own and SDL's window on it, no program: not the
// window tests' fixture, whose X connection installs an error handler that
// takes every X error, and these tests need Xlib's own behind SDL's.
class WindowSystemShow : public NeededPrograms
{
protected:
    WindowSystemShow() { Needs({XvfbServer::kProgram}); }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(NeededPrograms::SetUp());
        if (IsSkipped())
            return;
        server_ = std::make_unique<XvfbServer>();
        ASSERT_FALSE(server_->Display().empty()) << "Xvfb did not start";
        sdl_ = std::make_unique<SdlOnServer>(server_->Display());
        ASSERT_EQ(sdl_->Failure(), "");
    }

    const HangAlarm alarm_{kHangSeconds};
    // SDL, a client of the server, goes first (members go in reverse order).
    std::unique_ptr<XvfbServer> server_;
    std::unique_ptr<SdlOnServer> sdl_;
};

Uint32 TickNever(Uint32 interval, void * /*unused*/)
{
    return interval;
}

// The watch asks for the map once a second while it runs: a window unmapped
// after Show stays unmapped only if nothing of it is left, whoever else
// holds SDL's timers.
TEST_F(WindowSystemShow, LeavesNoThreadAndNoRequestBehind)
{
    constexpr std::chrono::milliseconds kSeveralRequests(3500);
    // The timer goes with SDL, which the fixture quits.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0) << SDL_GetError();
    const SDL_TimerID timer = SDL_AddTimer(1000000, TickNever, nullptr);
    ASSERT_NE(timer, 0) << SDL_GetError();
    const int threadsBefore = ThreadsOfThisProcess();

    windowSystem.Show(sdl_->Window(), kSide, kSide);
    EXPECT_EQ(ThreadsOfThisProcess(), threadsBefore) << "a thread outlived Show";

    // A connection of the test's own, beside SDL's.
    const std::unique_ptr<Display, decltype(&XCloseDisplay)> connection(
        XOpenDisplay(server_->Display().c_str()), XCloseDisplay);
    ASSERT_NE(connection, nullptr);
    Display *own = connection.get();
    XWindowAttributes attributes;
    ASSERT_NE(XGetWindowAttributes(own, sdl_->XWindow(), &attributes), 0);
    EXPECT_EQ(attributes.map_state, IsViewable) << "Show returned with the window not shown";
    XUnmapWindow(own, sdl_->XWindow());
    XSync(own, False);
    std::this_thread::sleep_for(kSeveralRequests);
    ASSERT_NE(XGetWindowAttributes(own, sdl_->XWindow(), &attributes), 0);
    EXPECT_EQ(attributes.map_state, IsUnmapped) << "the window was mapped again after Show";
}

// Only SDL's own focus request, during Show, may fail unseen: the same
// request failing afterwards ends the process as Xlib ends it, with status
// 1 and its message.
TEST_F(WindowSystemShow, AnotherXErrorStillEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            windowSystem.Show(sdl_->Window(), kSide, kSide);
            // The focus on a window that is not shown: BadMatch.
            Display *display = sdl_->XDisplay();
            const Window unmapped =
                XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
            XSetInputFocus(display, unmapped, RevertToNone, CurrentTime);
            XSync(display, False);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(1), "BadMatch.*X_SetInputFocus");
}

}  // namespace
