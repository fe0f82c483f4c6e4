// SPDX-License-Identifier: MIT
// The program's window goes where the session's own windows go, as the
// program chooses it itself (no SDL_VIDEODRIVER): a native Wayland window
// where a compositor answers and frames it, an X window elsewhere. On sway's
// tiling the window floats at its own size, unstretched. And the display
// lost under it, Wayland's or X's, ends the run as a failure, never as a
// close.
// program_in_x_server.h brings GoogleTest in before Xlib, whose macros would break it.
#include "support/program_in_x_server.h"

#include "support/case_name.h"
#include "support/frame_progress.h"
#include "support/program_run.h"
#include "support/sdl_version.h"
#include "support/sway.h"
#include "support/temporary_path.h"
#include "support/wayland_desktop.h"
#include "support/weston.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The turns after the finished picture by which the refinement's last look
// at the queue is over and the program waits for the close.
constexpr int kTurnsToTheWait = 20;
// Passes shown before the refinement counts as under way: the events of
// the window's creation have been taken from the queue.
constexpr int kSettled = 16;

void Append(std::vector<EnvironmentChange> &to, const std::vector<EnvironmentChange> &more)
{
    to.insert(to.end(), more.begin(), more.end());
}

// libdecor's GTK plugin, GNOME's frame, where the build found it installed.
#if defined(CORVELLASYNE_LIBDECOR_GTK_PLUGIN)
constexpr const char *kLibdecorGtkPlugin = CORVELLASYNE_LIBDECOR_GTK_PLUGIN;
#else
constexpr const char *kLibdecorGtkPlugin = "";
#endif

// A folder for LIBDECOR_PLUGIN_DIR holding only libdecor's GTK plugin, so
// that libdecor frames the window with GTK or not at all.
class GtkPluginOnly
{
public:
    // Links the installed plugin into it; false if that failed.
    bool Make() const
    {
        const std::string link = folder_.Path() + "/libdecor-gtk.so";
        return *kLibdecorGtkPlugin != '\0' && symlink(kLibdecorGtkPlugin, link.c_str()) == 0;
    }
    const std::string &Path() const { return folder_.Path(); }

private:
    const TemporaryPath folder_{"gtk-plugin", TemporaryPath::Kind::Folder};
};

// Whether a line on standard error is GTK's own, which GTK writes in a
// program it frames: GLib's log line of GTK's, GDK's, GLib's or
// GdkPixbuf's ("(corvellasyne:42): Gdk-CRITICAL **: ...", "Gdk-Message:
// ..."), or Glycin's, which loads GTK's images.
bool IsGtksOwnLine(const std::string &line)
{
    if (line.find("lycin") != std::string::npos)
        return true;
    const std::size_t afterProgram = line.find("): ");
    const std::size_t domain =
        line.rfind('(', 0) == 0 && afterProgram != std::string::npos ? afterProgram + 3 : 0;
    for (const char *own : {"Gtk-", "Gdk-", "GLib-", "GdkPixbuf-"}) {
        if (line.compare(domain, std::char_traits<char>::length(own), own) == 0)
            return true;
    }
    return false;
}

// The lines of `errors` that are not GTK's own.
std::string NotGtksOwn(const std::string &errors)
{
    std::istringstream lines(errors);
    std::string others;
    for (std::string line; std::getline(lines, line);) {
        if (!IsGtksOwnLine(line))
            others += line + "\n";
    }
    return others;
}

// What serves Wayland in a session, besides the fixture's Xvfb.
enum class WaylandServer {
    // Nothing, and XDG_RUNTIME_DIR a folder with no socket in it, as in an X session.
    Nothing,
    // Nothing, nor XDG_RUNTIME_DIR: sudo, su, a container given the X socket.
    NothingNorRuntimeFolder,
    // weston, whose compositor draws no frames: libdecor frames its windows.
    Weston,
    WestonWithXwayland,
    // weston killed before the program starts, as a crash leaves a session:
    // WAYLAND_DISPLAY names its socket, on which nobody listens.
    WestonGone,
    // weston stopped (SIGSTOP) before the program starts, as under a
    // debugger: its socket takes the connection, and nothing answers on
    // it. Resumed once the program's window is up.
    WestonStopped,
    // weston stopped before the program starts and resumed a moment after,
    // while the program asks it what it offers: it answers late, within
    // the program's deadline.
    WestonLate,
    // weston's headless backend, which offers no seat: a window there could
    // be neither seen nor closed.
    WestonWithoutSeat,
};

// Where DISPLAY points.
enum class XDisplay { Unset, Xvfb, Xwayland };

enum class WindowSystem {
    X11,
    Wayland,
    // Where the session has nothing but a compositor without a seat: a
    // Wayland window on SDL 2.32 and SDL3, which make one there; on SDL
    // 2.26, whose Wayland driver would die by SIGSEGV there, no window, and
    // the no-display line.
    WaylandWithoutSeat,
};

// How long weston stays stopped after the program has started, in a case
// where it answers late: the program is then well into asking it, and
// within its second of waiting for the answer.
constexpr std::chrono::milliseconds kLateAnswer(300);

struct SessionCase : NamedCase {
    // All read through GetParam(), which cppcheck does not follow.
    // cppcheck-suppress unusedStructMember
    WaylandServer wayland;
    // cppcheck-suppress unusedStructMember
    XDisplay display;
    // LIBDECOR_PLUGIN_DIR an empty folder: libdecor, with which SDL frames a
    // window where the compositor does not, has no plugin to draw a frame.
    // cppcheck-suppress unusedStructMember
    bool noLibdecorPlugin;
    // Which window system the program's window must go to.
    // cppcheck-suppress unusedStructMember
    WindowSystem expected;
    // LIBDECOR_PLUGIN_DIR a folder holding only libdecor's GTK plugin
    // (GNOME's frame), which may write GTK's own lines on standard error.
    // cppcheck-suppress unusedStructMember
    bool gtkFrame = false;
};

// The socket a Wayland client's environment names: WAYLAND_DISPLAY in XDG_RUNTIME_DIR.
std::string WaylandSocketOf(const std::vector<EnvironmentChange> &environment)
{
    std::string folder;
    std::string name;
    for (const EnvironmentChange &change : environment) {
        if (change.name == "XDG_RUNTIME_DIR")
            folder = change.value;
        if (change.name == "WAYLAND_DISPLAY")
            name = change.value;
    }
    return folder + "/" + name;
}

bool HasWeston(WaylandServer wayland)
{
    return wayland != WaylandServer::Nothing && wayland != WaylandServer::NothingNorRuntimeFolder;
}

bool StartsStopped(WaylandServer wayland)
{
    return wayland == WaylandServer::WestonStopped || wayland == WaylandServer::WestonLate;
}

// The program in a session of the test's own: the fixture's Xvfb, and the
// weston on it the case has.
class ChosenWindowSystem : public ProgramInXServer,
                           public ::testing::WithParamInterface<SessionCase>
{
protected:
    ChosenWindowSystem()
    {
        if (HasWeston(GetParam().wayland))
            Needs({Weston::kProgram});
        if (GetParam().display == XDisplay::Xwayland)
            Needs({Weston::kXwayland});
        if (GetParam().wayland == WaylandServer::WestonStopped ||
            GetParam().wayland == WaylandServer::WestonWithoutSeat)
            Needs({Weston::kDebug});
    }

    // The case's session, then the program in it, given what the session
    // gives and nothing of the test's own (its WAYLAND_DISPLAY, say).
    void StartInSession()
    {
        const SessionCase &session = GetParam();
        ASSERT_NO_FATAL_FAILURE(StartServer());
        if (session.wayland == WaylandServer::WestonWithoutSeat) {
            ASSERT_NO_FATAL_FAILURE(StartPart(weston_, WestonHeadless{}));
        } else if (HasWeston(session.wayland)) {
            ASSERT_NO_FATAL_FAILURE(StartPart(
                weston_, server_->Display(), session.wayland == WaylandServer::WestonWithXwayland));
        }
        if (StartsStopped(session.wayland)) {
            ASSERT_EQ(kill(weston_->Pid(), SIGSTOP), 0);
        }
        if (session.wayland == WaylandServer::WestonGone) {
            weston_->Kill();
            ASSERT_TRUE(std::filesystem::is_socket(WaylandSocketOf(weston_->WaylandEnvironment())))
                << "weston took its socket with it";
        }

        RunOptions run = ErrorsApart();
        run.environment = {{"WAYLAND_DISPLAY", "", true},
                           {"WAYLAND_SOCKET", "", true},
                           {"XDG_RUNTIME_DIR", "", true},
                           {"LIBDECOR_PLUGIN_DIR", "", true}};
        if (session.wayland == WaylandServer::Nothing)
            run.environment.push_back({"XDG_RUNTIME_DIR", runtimeFolder_.Path()});
        if (HasWeston(session.wayland))
            Append(run.environment, weston_->WaylandEnvironment());
        if (session.display == XDisplay::Xvfb)
            xDisplay_ = server_->Display();
        if (session.display == XDisplay::Xwayland)
            xDisplay_ = weston_->XwaylandDisplay();
        if (xDisplay_.empty())
            run.environment.push_back({"DISPLAY", "", true});
        else
            run.environment.push_back({"DISPLAY", xDisplay_});
        if (session.noLibdecorPlugin)
            run.environment.push_back({"LIBDECOR_PLUGIN_DIR", noPlugins_.Path()});
        if (session.gtkFrame) {
            ASSERT_TRUE(gtkPlugin_.Make()) << "cannot link " << kLibdecorGtkPlugin;
            run.environment.push_back({"LIBDECOR_PLUGIN_DIR", gtkPlugin_.Path()});
        }
        // libdecor's title bar, unloaded before the count, keeps its leaks
        // to the end (start_program.h); X11 runs count them all.
        if (session.expected != WindowSystem::X11)
            Append(run.environment, LeaksNotCounted());
        ASSERT_NO_FATAL_FAILURE(Start(server_->ClientRun(run)));
        if (session.wayland == WaylandServer::WestonLate) {
            std::this_thread::sleep_for(kLateAnswer);
            ASSERT_EQ(kill(weston_->Pid(), SIGCONT), 0);
        }
    }

    // The case's end where the session has only a compositor without a
    // seat: a window there on SDL 2.32 and SDL3, until SIGTERM; on SDL 2.26
    // the no-display line at once. Never a death by a signal.
    void ExpectTheSeatlessEnd()
    {
        const std::string window = "top-level window '" + std::string(kWindowTitle) + "'";
        if (LinkedSdl() < SDL_VERSIONNUM(2, 32, 0)) {
            ASSERT_NO_FATAL_FAILURE(ExpectFailureExit("on a compositor without a seat:"));
            EXPECT_EQ(program_->Output(), "Error in CSDL::Init : No display could be opened "
                                          "(tried SDL's video drivers x11,KMSDRM)\n")
                << Printed();
            EXPECT_EQ(weston_->SceneGraph().find(window), std::string::npos);
            return;
        }
        ASSERT_TRUE(WaitWhileRunning(
            [&] { return weston_->SceneGraph().find(window) != std::string::npos; },
            kWindowDeadline, "the program's window in weston's scene graph"))
            << weston_->SceneGraph();
        ASSERT_EQ(kill(program_->Pid(), SIGTERM), 0);
        ExpectCleanExit("after SIGTERM:");
        EXPECT_EQ(program_->Errors(), "") << "on standard error";
    }

    // The X display the program was given; empty if none.
    std::string xDisplay_;
    // The fixture's (StartPart), where the case has it.
    Weston *weston_ = nullptr;

private:
    const TemporaryPath runtimeFolder_{"xdg", TemporaryPath::Kind::Folder};
    const TemporaryPath noPlugins_{"plugins", TemporaryPath::Kind::Folder};
    const GtkPluginOnly gtkPlugin_;
};

// The picture stands on the Xvfb's screen either way: there the program's
// own X window shows it, or weston's screen with the window on it (a
// native one, or one of its XWayland). Which it is, the X display says: it
// has the program's window or not.
TEST_P(ChosenWindowSystem, WindowGoesWhereTheSessionsWindowsGo)
{
    const SessionCase &session = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartInSession());
    if (session.expected == WindowSystem::WaylandWithoutSeat) {
        ExpectTheSeatlessEnd();
        return;
    }
    ASSERT_TRUE(WaitForPictureOnScreen(kPictureDeadline))
        << "the finished picture never stood on the screen, pixel for pixel; " << Printed();

    // The test's own connection to weston's XWayland, closed before weston ends.
    std::unique_ptr<XConnection> xwayland;
    XConnection *x = x_.get();
    if (session.display == XDisplay::Xwayland) {
        xwayland = std::make_unique<XConnection>(xDisplay_);
        ASSERT_TRUE(xwayland->Connected()) << "cannot reach weston's XWayland at " << xDisplay_;
        x = xwayland.get();
    }
    const Window window = xDisplay_.empty() ? None : x->FindProgramWindow();
    if (session.expected == WindowSystem::X11) {
        ASSERT_NE(window, None) << "no X window titled Corvellasyne on " << xDisplay_
                                << ": the picture came by Wayland";
    } else if (!xDisplay_.empty()) {
        EXPECT_EQ(window, None) << "the window is an X window on " << xDisplay_
                                << ", not a Wayland one";
    }

    // GTK's frame, as libdecor draws one, is a sub-surface of the window's
    // on weston: its title bar, its shadow. A plugin that could not start
    // leaves the window without.
    if (session.gtkFrame) {
        const std::string graph = weston_->SceneGraph();
        EXPECT_NE(graph.find("role wl_subsurface, PID " + std::to_string(program_->Pid())),
                  std::string::npos)
            << "the window has no frame in weston's scene graph:\n"
            << graph;
    }

    if (session.wayland == WaylandServer::WestonStopped) {
        ASSERT_EQ(kill(weston_->Pid(), SIGCONT), 0);
        EXPECT_NE(weston_->SceneGraph(), "")
            << "weston, resumed, does not answer a client; " << weston_->Output();
    }

    if (window != None)
        x->SendDeleteWindow(window);
    else
        ASSERT_EQ(kill(program_->Pid(), SIGTERM), 0);
    ExpectCleanExit("after the close request:");
    const std::string errors = program_->Errors();
    EXPECT_EQ(session.gtkFrame ? NotGtksOwn(errors) : errors, "") << "on standard error";
}

const SessionCase kSessions[] = {
    {"XOnly", WaylandServer::Nothing, XDisplay::Xvfb, false, WindowSystem::X11},
    {"WaylandOnly", WaylandServer::Weston, XDisplay::Unset, false, WindowSystem::Wayland},
    {"WaylandWithXwayland", WaylandServer::WestonWithXwayland, XDisplay::Xwayland, false,
     WindowSystem::Wayland},
    {"DeadWaylandSocketBesideX", WaylandServer::WestonGone, XDisplay::Xvfb, false,
     WindowSystem::X11},
    // libwayland would complain there on standard error, were Wayland tried.
    {"XWithoutRuntimeFolder", WaylandServer::NothingNorRuntimeFolder, XDisplay::Xvfb, false,
     WindowSystem::X11},
    // A native window would have no frame and no close button: XWayland's have.
    {"NoFrameForWaylandWindows", WaylandServer::WestonWithXwayland, XDisplay::Xwayland, true,
     WindowSystem::X11},
    // Waited for by the program, the window would never come while weston
    // stays stopped.
    {"StoppedCompositorBesideX", WaylandServer::WestonStopped, XDisplay::Xvfb, false,
     WindowSystem::X11},
    {"LateCompositorBesideX", WaylandServer::WestonLate, XDisplay::Xvfb, false,
     WindowSystem::Wayland},
    // Nobody could close a window there.
    {"CompositorWithoutSeatBesideX", WaylandServer::WestonWithoutSeat, XDisplay::Xvfb, false,
     WindowSystem::X11},
    {"CompositorWithoutSeatAlone", WaylandServer::WestonWithoutSeat, XDisplay::Unset, false,
     WindowSystem::WaylandWithoutSeat},
};

INSTANTIATE_TEST_SUITE_P(Session, ChosenWindowSystem, ::testing::ValuesIn(kSessions), CaseName());

// GNOME's frame, libdecor's GTK plugin, serves as the cairo one does: the
// window native and framed on weston, also where XWayland is there to go
// to. Built only where the plugin is installed (tests/CMakeLists.txt).
#if defined(CORVELLASYNE_LIBDECOR_GTK_PLUGIN)
const SessionCase kGtkFrameSessions[] = {
    {"WaylandOnly", WaylandServer::Weston, XDisplay::Unset, false, WindowSystem::Wayland, true},
    {"WaylandWithXwayland", WaylandServer::WestonWithXwayland, XDisplay::Xwayland, false,
     WindowSystem::Wayland, true},
};

INSTANTIATE_TEST_SUITE_P(GtkFrame, ChosenWindowSystem, ::testing::ValuesIn(kGtkFrameSessions),
                         CaseName());
#endif

class SwayTiling : public ProgramRun
{
protected:
    SwayTiling() { Needs(Sway::kPrograms); }

    // The fixture's (StartPart).
    Sway *sway_ = nullptr;
};

// sway as it comes, tiling every window over its output, on one larger than
// the window: told the window's fixed size, it floats the window at that
// size, and the picture stands on its screen as drawn.
TEST_F(SwayTiling, FloatsTheWindowAtItsOwnSize)
{
    constexpr int kOutputWidth = 1600;
    constexpr int kOutputHeight = 1200;
    ASSERT_NO_FATAL_FAILURE(StartPart(sway_, kOutputWidth, kOutputHeight));
    // A skip is no fatal failure: it ends the test here.
    if (IsSkipped())
        return;
    ASSERT_NO_FATAL_FAILURE(Start(sway_->ClientRun()));

    std::string node;
    ASSERT_TRUE(WaitWhileRunning(
        [&] {
            node = sway_->ProgramsNode();
            return !node.empty();
        },
        kWindowDeadline, "the program's window in sway's tree"));
    ASSERT_NE(node.find("\"type\": \"floating_con\""), std::string::npos)
        << "sway did not float the window:\n"
        << node;

    int x = -1;
    int y = -1;
    ASSERT_TRUE(WaitForPictureOn(*sway_, sway_->ScreenName(), kPictureDeadline, &x, &y))
        << "sway never showed the finished picture, pixel for pixel; " << Printed()
        << "the window in sway's tree:\n"
        << sway_->ProgramsNode();
    // sway's output, as asked: larger than the window.
    Capture shown;
    ASSERT_TRUE(sway_->GrabScreen(shown));
    EXPECT_EQ(shown.width, kOutputWidth);
    EXPECT_EQ(shown.height, kOutputHeight);
    node = sway_->ProgramsNode();
    const SwayRect container = Sway::RectOf(node, "rect");
    const SwayRect window = Sway::RectOf(node, "window_rect");
    EXPECT_EQ(window.width, kWindowWidth) << node;
    EXPECT_EQ(window.height, kWindowHeight) << node;
    EXPECT_EQ(x, container.x + window.x) << "the window " << window << " in " << container;
    EXPECT_EQ(y, container.y + window.y) << "the window " << window << " in " << container;

    std::string killed;
    EXPECT_EQ(sway_->Message({"[app_id=\"corvellasyne\"]", "kill"}, &killed), 0) << killed;
    ExpectCleanExit("after swaymsg kill:");
    EXPECT_EQ(program_->Errors(), "") << "on standard error";
}

struct LostCase : NamedCase {
    // All read through GetParam(), which cppcheck does not follow.
    // The Wayland desktop lost (weston's, sway's kind); null: the X server.
    // cppcheck-suppress unusedStructMember
    const WaylandDesktopKind *wayland;
    // After the refinement; otherwise in the middle of it.
    // cppcheck-suppress unusedStructMember
    bool waiting;
    // The window framed by libdecor's GTK plugin alone (SessionCase's gtkFrame).
    // cppcheck-suppress unusedStructMember
    bool gtkFrame = false;
};

class WindowSystemLost : public ProgramInXServer, public ::testing::WithParamInterface<LostCase>
{
protected:
    WindowSystemLost()
    {
        if (GetParam().wayland != nullptr)
            Needs(GetParam().wayland->programs);
    }

    // The server, and the program on it as it chooses; skips where the
    // Wayland desktop cannot run (the caller then returns).
    void StartOnTheServer()
    {
        ASSERT_NO_FATAL_FAILURE(StartServer());
        const WaylandDesktopKind *kind = GetParam().wayland;
        if (kind == nullptr) {
            ASSERT_NO_FATAL_FAILURE(StartAndFindWindow(ErrorsApart()));
            return;
        }
        ASSERT_NO_FATAL_FAILURE(AddPart(wayland_, kind->start(server_->Display())));
        if (IsSkipped())
            return;
        RunOptions run;
        if (GetParam().gtkFrame) {
            ASSERT_TRUE(gtkPlugin_.Make()) << "cannot link " << kLibdecorGtkPlugin;
            run.environment.push_back({"LIBDECOR_PLUGIN_DIR", gtkPlugin_.Path()});
        }
        ASSERT_NO_FATAL_FAILURE(Start(wayland_->ClientRun(run)));
    }

    // The refinement under way, or over and the program waiting.
    void ReachTheMoment()
    {
        const bool waiting = GetParam().waiting;
        if (wayland_ == nullptr) {
            if (waiting) {
                ASSERT_TRUE(WaitUntilWaiting()) << "the program never got to wait";
            } else {
                int passes = 0;
                ASSERT_NO_FATAL_FAILURE(WaitUntilRefining(kSettled, passes));
            }
            return;
        }
        if (!waiting) {
            ASSERT_NO_FATAL_FAILURE(WaitUntilRefiningOnTheScreen());
            return;
        }
        ASSERT_TRUE(WaitForPictureOn(*wayland_, wayland_->ScreenName(), kPictureDeadline))
            << "never showed the finished picture, pixel for pixel";
        std::this_thread::sleep_for(kTurnsToTheWait * kTurn);
        ASSERT_TRUE(program_->Running()) << "the program ended by itself; " << Printed();
    }

    // The desktop's screen is the window, covered by it (sway's output of
    // the window's size): its screen is a frame.
    void WaitUntilRefiningOnTheScreen()
    {
        int passes = -1;
        Capture shown;
        WaitWhileRunning(
            [&] {
                passes = wayland_->GrabScreen(shown) ? PassesShown(shown) : -1;
                return passes >= kSettled;
            },
            kPictureDeadline, "the refinement at pass 16 on " + wayland_->ScreenName(), kNoPause);
        ASSERT_GE(passes, kSettled) << "the refinement never got to pass " << kSettled << " on "
                                    << wayland_->ScreenName() << "; the last showed " << passes;
        ASSERT_LT(passes, kPassCount) << "the refinement was over before the test could act";
    }

    void KillTheServer()
    {
        if (wayland_ != nullptr) {
            wayland_->Kill();
            return;
        }
        // The test's own connection first: Xlib would end the test with it.
        x_.reset();
        server_->Kill();
    }

    // The fixture's (AddPart), where the case has one.
    WaylandDesktop *wayland_ = nullptr;

private:
    const GtkPluginOnly gtkPlugin_;
};

TEST_P(WindowSystemLost, EndsTheRunAsAFailure)
{
    ASSERT_NO_FATAL_FAILURE(StartOnTheServer());
    if (IsSkipped())
        return;
    ASSERT_NO_FATAL_FAILURE(ReachTheMoment());
    const std::string display = server_->Display();
    KillTheServer();
    ASSERT_NO_FATAL_FAILURE(ExpectFailureExit("after the display was lost:"));

    const std::string output = program_->Output();
    const std::string errors = program_->Errors();
    if (wayland_ == nullptr) {
        // Xlib's own words, which end the program: its fatal IO error, or,
        // where the error was a broken pipe, the connection broken; nothing
        // of the program's.
        const bool xlibSaidSo =
            errors.find("XIO:  fatal IO error ") != std::string::npos ||
            errors.find("X connection to " + display + " broken") != std::string::npos;
        EXPECT_TRUE(xlibSaidSo) << Printed();
        EXPECT_NE(errors.find(display), std::string::npos) << Printed();
        EXPECT_EQ(output, "") << Printed();
    } else if (GetParam().gtkFrame && output.empty()) {
        // GDK, on a connection of its own to the compositor, may see the
        // loss first and end the program with its own words.
        EXPECT_NE(errors, "") << "nothing said; " << Printed();
        EXPECT_EQ(NotGtksOwn(errors), "") << Printed();
    } else {
        const std::string line =
            "Error in CSDL::PollEvent : Lost the connection to the Wayland compositor (";
        EXPECT_EQ(output.rfind(line, 0), 0u) << Printed();
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << Printed();
        if (GetParam().gtkFrame) {
            EXPECT_EQ(NotGtksOwn(errors), "") << Printed();
        }
    }
}

// weston puts a window where it likes on its screen, so the refinement
// cannot be followed there: it is lost there while the program waits, with
// libdecor framing the window; sway, whose frames are its own, is lost at
// both moments.
INSTANTIATE_TEST_SUITE_P(Session, WindowSystemLost,
                         ::testing::Values(LostCase{"XServerRefining", nullptr, false},
                                           LostCase{"XServerWaiting", nullptr, true},
                                           LostCase{"WestonWaiting", &Weston::kKind, true},
                                           LostCase{"SwayRefining", &Sway::kKind, false},
                                           LostCase{"SwayWaiting", &Sway::kKind, true}),
                         CaseName());

// The same loss with the window framed by libdecor's GTK plugin, where
// installed (tests/CMakeLists.txt).
#if defined(CORVELLASYNE_LIBDECOR_GTK_PLUGIN)
INSTANTIATE_TEST_SUITE_P(GtkFrame, WindowSystemLost,
                         ::testing::Values(LostCase{"WestonWaiting", &Weston::kKind, true, true}),
                         CaseName());
#endif

}  // namespace
