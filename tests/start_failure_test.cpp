// SPDX-License-Identifier: MIT
// The built program started where SDL cannot open its window, as a user
// starts it: at once, one line on standard output, which names the call
// that failed and gives SDL's reason, and status 1. Where the session gives
// it no display it can use (no X or Wayland display, one that nobody
// serves, an X server that refuses it), SDL would otherwise fall back to
// its offscreen driver, which shows nothing, and the program would wait
// without end for a close that cannot come; named, that driver still runs
// (no_display_test.cpp).
#include "support/program_run.h"

#include "support/case_name.h"
#include "support/no_display.h"
#include "support/xvfb_server.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

// An X authority file as Xlib reads it, with one cookie for every display
// of every host (FamilyWild): each field a big-endian length and its bytes.
void WriteXAuthority(const std::string &path, const std::string &cookie)
{
    constexpr std::uint16_t kFamilyWild = 0xFFFF;
    constexpr int kByte = 8;
    constexpr std::uint16_t kLowByte = 0xFF;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    const auto put16 = [&file](std::uint16_t value) {
        file.put(static_cast<char>(value >> kByte));
        file.put(static_cast<char>(value & kLowByte));
    };
    const auto putField = [&](const std::string &field) {
        put16(static_cast<std::uint16_t>(field.size()));
        file << field;
    };
    put16(kFamilyWild);
    putField("");  // any address
    putField("");  // any display number
    putField("MIT-MAGIC-COOKIE-1");
    putField(cookie);
}

// An X display number that no server holds: neither its socket nor its lock.
std::string FreeDisplay()
{
    constexpr int kFirst = 400;
    constexpr int kLast = 999;
    for (int number = kFirst; number < kLast; ++number) {
        struct stat taken {
        };
        const std::string n = std::to_string(number);
        if (stat(("/tmp/.X11-unix/X" + n).c_str(), &taken) != 0 &&
            stat(("/tmp/.X" + n + "-lock").c_str(), &taken) != 0)
            return ":" + n;
    }
    return ":" + std::to_string(kLast);
}

// Where a case's DISPLAY points: nowhere, or as the case's variables
// say, at a display nobody serves, or at an X server of the test's own
// that takes only the clients with its cookie.
enum class XDisplay { AsTheCaseSays, NobodyServes, Refusing };

// What the line of a session without a usable display starts with.
constexpr const char *kNoDisplay = "Error in CSDL::Init : No display could be opened";

struct FailureCase : NamedCase {
    // The case's variables, after the session's (no_display.h).
    std::vector<EnvironmentChange> environment;
    // What the line starts with; SDL's reason follows.
    const char *prefix;
    XDisplay display = XDisplay::AsTheCaseSays;
    // XAUTHORITY names a file with a cookie the server does not take.
    bool wrongCookie = false;
    // The whole line, where the case knows SDL's reason too: the drivers
    // the program tried, in their order.
    const char *line = nullptr;
    // Nothing on standard error either: Wayland not even tried.
    bool quiet = false;
};

// The drivers tried where a Wayland socket could lie in the runtime folder,
// and where there is none to look in.
constexpr const char *kTriedWithWayland =
    "Error in CSDL::Init : No display could be opened (tried SDL's video drivers "
    "x11,wayland,KMSDRM)\n";
constexpr const char *kTriedWithoutWayland =
    "Error in CSDL::Init : No display could be opened (tried SDL's video drivers x11,KMSDRM)\n";

class FailingStart : public ProgramRun, public ::testing::WithParamInterface<FailureCase>
{
protected:
    FailingStart()
    {
        if (GetParam().display == XDisplay::Refusing)
            Needs({XvfbServer::kProgram});
    }

    // The case's session and display, then the program's run, its
    // standard error (libwayland's and Xlib's complaints) apart.
    void StartInTheCase()
    {
        const FailureCase &failure = GetParam();
        ASSERT_NO_FATAL_FAILURE(StartPart(nowhere_));
        RunOptions run = ErrorsApart();
        run.environment = failure.environment;
        if (failure.display == XDisplay::NobodyServes)
            run.environment.push_back({"DISPLAY", FreeDisplay()});
        if (failure.display == XDisplay::Refusing) {
            ASSERT_NO_FATAL_FAILURE(StartRefusingServer());
            run.environment.push_back({"DISPLAY", server_->Display()});
        }
        if (failure.wrongCookie)
            run.environment.push_back({"XAUTHORITY", wrongCookies_.Path()});
        ASSERT_NO_FATAL_FAILURE(Start(nowhere_->ClientRun(run)));
    }

private:
    // An Xvfb that takes only the clients that bring its cookie.
    void StartRefusingServer()
    {
        // Sixteen bytes each, as MIT-MAGIC-COOKIE-1 has them.
        WriteXAuthority(serverCookies_.Path(), "corvellasyne-srv");
        WriteXAuthority(wrongCookies_.Path(), "corvellasyne-not");
        StartPart(server_, std::vector<std::string>{"-auth", serverCookies_.Path()});
    }

    const TemporaryPath serverCookies_{"server-xauthority"};
    const TemporaryPath wrongCookies_{"wrong-xauthority"};
    // The fixture's (StartPart); the server where the case has one.
    NoDisplay *nowhere_ = nullptr;
    XvfbServer *server_ = nullptr;
};

TEST_P(FailingStart, PrintsOneErrorLineAndExitsWithOne)
{
    const FailureCase &failure = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartInTheCase());

    ASSERT_NO_FATAL_FAILURE(ExpectFailureExit());
    const std::string output = program_->Output();
    EXPECT_EQ(output.rfind(failure.prefix, 0), 0u) << "output: " << output;
    EXPECT_GT(output.size(), std::string(failure.prefix).size()) << "SDL's error text is missing";
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << "output: " << output;
    EXPECT_EQ(output.back(), '\n');
    if (failure.line != nullptr) {
        EXPECT_EQ(output, failure.line);
    }
    if (failure.quiet) {
        EXPECT_EQ(program_->Errors(), "") << "on standard error";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Binary, FailingStart,
    ::testing::Values(
        // SDL's dummy video driver offers no accelerated renderer; a
        // renderer the user named (the software one) would be taken
        // instead, so the case runs without that setting.
        FailureCase{"NoAcceleratedRenderer",
                    {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_RENDER_DRIVER", "", true}},
                    "Error in CSDL::CreateRenderer : "},
        // An X display that nobody serves, SDL's X11 driver named: SDL
        // cannot even start its video, and says so in its own words, the
        // list being the user's.
        FailureCase{"NoDisplay",
                    {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", "/nonexistent/corvellasyne:0"}},
                    "Error in CSDL::Init : ",
                    XDisplay::AsTheCaseSays,
                    false,
                    "Error in CSDL::Init : x11 not available\n"},
        // Logged in over ssh without X forwarding; the session's runtime
        // folder, which holds no Wayland socket, is looked in all the same.
        FailureCase{"NeitherXNorWayland",
                    {},
                    kNoDisplay,
                    XDisplay::AsTheCaseSays,
                    false,
                    kTriedWithWayland},
        // sudo, su, a service: no runtime folder to find a Wayland socket in,
        // where libwayland would only complain.
        FailureCase{"NeitherXNorRuntimeFolder",
                    {{"XDG_RUNTIME_DIR", "", true}},
                    kNoDisplay,
                    XDisplay::AsTheCaseSays,
                    false,
                    kTriedWithoutWayland,
                    true},
        FailureCase{"XDisplayNobodyServes", {}, kNoDisplay, XDisplay::NobodyServes},
        FailureCase{"XDisplayNotAName", {{"DISPLAY", "nonsense"}}, kNoDisplay},
        // A session's variable left behind after its compositor has gone.
        FailureCase{"WaylandDisplayWithoutItsSocket",
                    {{"WAYLAND_DISPLAY", "wayland-corvellasyne-gone"}},
                    kNoDisplay},
        FailureCase{"XServerRefusesTheCookie", {}, kNoDisplay, XDisplay::Refusing, true},
        FailureCase{"XServerWithoutACookie", {}, kNoDisplay, XDisplay::Refusing}),
    CaseName());

}  // namespace
