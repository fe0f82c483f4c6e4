// SPDX-License-Identifier: MIT
// The program started as a user starts it, without SDL_VIDEODRIVER, where
// the session gives it no display it can use: it says so at once, in its one
// line, and ends with status 1. SDL would otherwise fall back to its
// offscreen driver, which shows nothing, and the program would wait without
// end for a close that cannot come. Named, that driver still runs.
#include "support/program_in_x_server.h"

#include "support/case_name.h"

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <thread>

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

// Where a case's DISPLAY points: nowhere, as it was, at a display nobody
// serves, or at an X server that takes only the clients with its cookie
// (the fixture's own Xvfb).
enum class XDisplay { AsTheCaseSays, NobodyServes, Refusing };

struct NoDisplayCase {
    const char *name;
    // The case's variables, after the fixture's: no SDL_VIDEODRIVER, no
    // DISPLAY, WAYLAND_DISPLAY or XAUTHORITY, and a runtime folder and a
    // home of their own, where no Wayland socket and no cookie lies.
    std::vector<EnvironmentChange> environment;
    XDisplay display = XDisplay::AsTheCaseSays;
    // XAUTHORITY names a file with a cookie the server does not take.
    bool wrongCookie = false;
};

void PrintTo(const NoDisplayCase &place, std::ostream *out)
{
    *out << place.name;
}

class NoUsableDisplay : public ProgramInXServer, public ::testing::WithParamInterface<NoDisplayCase>
{
protected:
    // An Xvfb that takes only the clients that bring its cookie.
    void StartRefusingServer()
    {
        // Sixteen bytes each, as MIT-MAGIC-COOKIE-1 has them.
        WriteXAuthority(serverCookies_.Path(), "corvellasyne-srv");
        WriteXAuthority(wrongCookies_.Path(), "corvellasyne-not");
        server_ =
            std::make_unique<XvfbServer>(std::vector<std::string>{"-auth", serverCookies_.Path()});
        ASSERT_FALSE(server_->Display().empty()) << "Xvfb did not start";
    }

    // The program's run, its standard error (libwayland's and Xlib's
    // complaints) apart.
    void StartInTheCase(const NoDisplayCase &place)
    {
        RunOptions run = ErrorsApart();
        run.waitForWindow = false;
        run.environment = {{"DISPLAY", "", true},
                           {"WAYLAND_DISPLAY", "", true},
                           {"XAUTHORITY", "", true},
                           {"XDG_RUNTIME_DIR", home_.Path()},
                           {"HOME", home_.Path()}};
        run.environment.insert(run.environment.end(), place.environment.begin(),
                               place.environment.end());
        if (place.display == XDisplay::NobodyServes)
            run.environment.push_back({"DISPLAY", FreeDisplay()});
        if (place.display == XDisplay::Refusing)
            run.environment.push_back({"DISPLAY", server_->Display()});
        if (place.wrongCookie)
            run.environment.push_back({"XAUTHORITY", wrongCookies_.Path()});
        ASSERT_NO_FATAL_FAILURE(Start(run));
    }

    const TemporaryPath home_{"home", TemporaryPath::Kind::Folder};
    const TemporaryPath serverCookies_{"server-xauthority"};
    const TemporaryPath wrongCookies_{"wrong-xauthority"};
};

TEST_P(NoUsableDisplay, EndsAtOnceSayingSo)
{
    ASSERT_NO_FATAL_FAILURE(StartRefusingServer());
    ASSERT_NO_FATAL_FAILURE(StartInTheCase(GetParam()));

    ASSERT_NO_FATAL_FAILURE(ExpectFailureExit());
    const std::string output = program_->Output();
    EXPECT_EQ(output.rfind("Error in CSDL::Init : No display could be opened", 0), 0u)
        << "output: " << output;
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << "output: " << output;
}

INSTANTIATE_TEST_SUITE_P(Session, NoUsableDisplay,
                         ::testing::Values(
                             // Logged in over ssh without X forwarding.
                             NoDisplayCase{"NeitherXNorWayland", {}},
                             NoDisplayCase{"XDisplayNobodyServes", {}, XDisplay::NobodyServes},
                             NoDisplayCase{"XDisplayNotAName", {{"DISPLAY", "nonsense"}}},
                             // A session's variable left behind after its compositor has gone.
                             NoDisplayCase{"WaylandDisplayWithoutItsSocket",
                                           {{"WAYLAND_DISPLAY", "wayland-corvellasyne-gone"}}},
                             NoDisplayCase{"XServerRefusesTheCookie", {}, XDisplay::Refusing, true},
                             NoDisplayCase{"XServerWithoutACookie", {}, XDisplay::Refusing}),
                         CaseName());

using DriverThatShowsNothing = ProgramInXServer;

// SDL's offscreen driver, named: the program runs in it as asked, the
// refinement and the wait, until it is told to end. Its leaks are not
// counted: offscreen draws through Mesa's EGL, which SDL unloads first.
TEST_F(DriverThatShowsNothing, RunsWhenNamedUntilSigterm)
{
    // Longer than the 64 passes take.
    constexpr std::chrono::seconds kRunning(5);
    RunOptions run = ErrorsApart();
    run.waitForWindow = false;
    run.environment = LeaksNotCounted();
    run.environment.push_back({"SDL_VIDEODRIVER", "offscreen"});
    run.environment.push_back({"DISPLAY", "", true});
    ASSERT_NO_FATAL_FAILURE(Start(run));
    std::this_thread::sleep_for(kRunning);
    ASSERT_TRUE(program_->Running())
        << "it ended, with status " << program_->ExitStatus() << ": " << program_->Output();

    ASSERT_EQ(kill(program_->Pid(), SIGTERM), 0);
    ExpectCleanExit("after SIGTERM:");
}

}  // namespace
