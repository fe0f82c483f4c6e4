// SPDX-License-Identifier: MIT
// The window shown through CWindowSystem in the test's own process, on SDL's
// X11 driver in an Xvfb of the test's own without a window manager: nothing
// of the watch outlives Show, and an X error other than SDL's own late
// focus request still ends the program.
// program_in_x_server.h brings GoogleTest in before Xlib, whose macros would break it.
#include "support/program_in_x_server.h"

#include "window_system.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

// Every case is over in a few seconds; one that hangs in the window system
// is ended by SIGALRM, which reports it, instead of waiting for CTest's timeout.
constexpr unsigned kHangSeconds = 120;

int ThreadsOfThisProcess()
{
    int threads = 0;
    for ([[maybe_unused]] const auto &task : std::filesystem::directory_iterator("/proc/self/task"))
        ++threads;
    return threads;
}

// Not the fixture's StartServer: its X session installs an error handler
// that takes every X error, and these tests need Xlib's own behind the
// program's.
class WindowSystemShow : public ProgramInXServer
{
protected:
    void SetUp() override
    {
        ProgramInXServer::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        alarm(kHangSeconds);
        server_ = std::make_unique<XvfbServer>();
        ASSERT_FALSE(server_->Display().empty()) << "Xvfb did not start";
        setenv("DISPLAY", server_->Display().c_str(), 1);
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        sdlWindow_ = SDL_CreateWindow("window system", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
        ASSERT_NE(sdlWindow_, nullptr) << SDL_GetError();
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_EQ(SDL_GetWindowWMInfo(sdlWindow_, &info), SDL_TRUE) << SDL_GetError();
        ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
        sdlDisplay_ = info.info.x11.display;
        xWindow_ = info.info.x11.window;
    }
    void TearDown() override
    {
        if (sdlWindow_ != nullptr)
            SDL_DestroyWindow(sdlWindow_);
        SDL_Quit();
        ProgramInXServer::TearDown();
        alarm(0);
    }

    SDL_Window *sdlWindow_ = nullptr;
    Display *sdlDisplay_ = nullptr;
    Window xWindow_ = None;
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
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0) << SDL_GetError();
    const SDL_TimerID timer = SDL_AddTimer(1000000, TickNever, nullptr);
    ASSERT_NE(timer, 0) << SDL_GetError();
    const int threadsBefore = ThreadsOfThisProcess();

    windowSystem.Show(sdlWindow_);
    EXPECT_EQ(ThreadsOfThisProcess(), threadsBefore) << "a thread outlived Show";

    Display *own = XOpenDisplay(server_->Display().c_str());
    ASSERT_NE(own, nullptr);
    XWindowAttributes attributes;
    ASSERT_NE(XGetWindowAttributes(own, xWindow_, &attributes), 0);
    EXPECT_EQ(attributes.map_state, IsViewable) << "Show returned with the window not shown";
    XUnmapWindow(own, xWindow_);
    XSync(own, False);
    std::this_thread::sleep_for(kSeveralRequests);
    ASSERT_NE(XGetWindowAttributes(own, xWindow_, &attributes), 0);
    EXPECT_EQ(attributes.map_state, IsUnmapped) << "the window was mapped again after Show";
    XCloseDisplay(own);

    SDL_RemoveTimer(timer);
    SDL_QuitSubSystem(SDL_INIT_TIMER);
}

// Only SDL's own focus request, during Show, may fail unseen: the same
// request failing afterwards ends the process as Xlib ends it, with status
// 1 and its message.
TEST_F(WindowSystemShow, AnotherXErrorStillEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            windowSystem.Show(sdlWindow_);
            // The focus on a window that is not shown: BadMatch.
            const Window unmapped = XCreateSimpleWindow(sdlDisplay_, DefaultRootWindow(sdlDisplay_),
                                                        0, 0, 10, 10, 0, 0, 0);
            XSetInputFocus(sdlDisplay_, unmapped, RevertToNone, CurrentTime);
            XSync(sdlDisplay_, False);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(1), "BadMatch.*X_SetInputFocus");
}

}  // namespace
