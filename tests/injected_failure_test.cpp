// SPDX-License-Identifier: MIT
// Every checked SDL call the program makes, made to fail for real in a real
// X server: the preloaded SDL interposer (inject/sdl_interposer.c) fails the
// chosen call with a text of its own and counts what the program called
// before and after.
#include "support/call_counts.h"
#include "support/case_name.h"
#include "support/program_in_x_server.h"
#include "support/temporary_path.h"
#include "support/wait_until.h"
#include "support/xproxy.h"

#include <fstream>
#include <memory>

namespace {

struct InjectedFailure : NamedCase {
    const char *function;  // the SDL function made to fail
    int call;              // on its Nth call
    const char *method;    // the name the failure line must give
    // Counted from the moment the finished window was covered: the
    // repaint that the exposure asks for.
    bool afterExposure;
};

void PrintTo(const InjectedFailure &failure, std::ostream *out)
{
    *out << failure.name << " (" << failure.function << ", call " << failure.call << ")";
}

std::string InjectedText(const std::string &function, long call)
{
    return "injected failure of " + function + ", call " + std::to_string(call);
}

class WithFailureInjected : public ProgramInXServer
{
protected:
    // A run of the program with `function` failing on its `call`th call,
    // standard error in a file of its own. Most such runs end before they
    // have a window: only the case that needs one waits for it.
    RunOptions Failing(const std::string &function, int call) const
    {
        RunOptions run = ErrorsApart();
        run.preload = CORVELLASYNE_SDL_INTERPOSER;
        run.environment = {{"CORVELLASYNE_FAIL_FUNCTION", function},
                           {"CORVELLASYNE_FAIL_CALL", std::to_string(call)},
                           {"CORVELLASYNE_CALL_COUNTS", countsPath_}};
        return run;
    }
    // Only the calls made after Arm() count towards the failing one.
    void ArmedLater(RunOptions &run) const
    {
        run.environment.push_back({"CORVELLASYNE_FAIL_ARMED", armedPath_});
    }
    void Arm() { std::ofstream(armedPath_).put('\n'); }

    // The counts, where standard output led at the failure, and the file
    // that arms the failure, which must not exist before Arm(): in a folder
    // of the test's own.
    const TemporaryPath folder_{"failure", TemporaryPath::Kind::Folder};
    const std::string countsPath_ = folder_.Path() + "/counts";
    const std::string outputTargetPath_ = folder_.Path() + "/output-target";
    const std::string armedPath_ = folder_.Path() + "/armed";
};

class EveryCheckedCall : public WithFailureInjected,
                         public ::testing::WithParamInterface<InjectedFailure>
{
};

TEST_P(EveryCheckedCall, FailsWithOneLineAndStatusOneAndNothingAfter)
{
    const InjectedFailure &failure = GetParam();
    ASSERT_FALSE(folder_.Path().empty()) << "no folder for the counts";
    ASSERT_NO_FATAL_FAILURE(StartServer());
    RunOptions run = Failing(failure.function, failure.call);
    if (failure.afterExposure) {
        ArmedLater(run);
        ASSERT_NO_FATAL_FAILURE(StartAndFindWindow(run));
        ASSERT_TRUE(WaitUntilWaiting()) << "the refinement failed before its end";
        Arm();
        CoverTheWindowForAMoment();
    } else {
        ASSERT_NO_FATAL_FAILURE(Start(server_->ClientRun(run)));
    }

    ASSERT_NO_FATAL_FAILURE(ExpectFailureExit("after the failure:"));
    Counts counts = ReadCounts(countsPath_);
    const long failedCall = counts["failed"][failure.function];
    ASSERT_GT(failedCall, 0) << "the call never failed";
    if (failure.afterExposure) {
        EXPECT_GT(failedCall, kPassCount) << "the repaint came before the refinement's end";
    } else {
        EXPECT_EQ(failedCall, failure.call);
    }
    EXPECT_EQ(program_->Output(), std::string("Error in ") + failure.method + " : " +
                                      InjectedText(failure.function, failedCall) + "\n");
    EXPECT_EQ(program_->Errors(), "");

    ASSERT_FALSE(counts["exited"].empty()) << "the program did not end through exit";
    // A run that fails while it shows the picture has shown every frame before.
    const std::string function = failure.function;
    const bool showing = function == "SDL_UpdateTexture" || function == "SDL_RenderCopy";
    EXPECT_EQ(counts["failed"]["SDL_RenderPresent"], showing ? failedCall - 1 : 0);
    for (const char *later : {"SDL_UpdateTexture", "SDL_RenderCopy", "SDL_RenderPresent"})
        EXPECT_EQ(counts["exited"][later], counts["failed"][later])
            << later << " after the failure";
}

INSTANTIATE_TEST_SUITE_P(
    Program, EveryCheckedCall,
    ::testing::Values(
        InjectedFailure{"Init", "SDL_Init", 1, "CSDL::Init", false},
        InjectedFailure{"CreateWindow", "SDL_CreateWindow", 1, "CSDL::CreateWindow", false},
        InjectedFailure{"CreateRenderer", "SDL_CreateRenderer", 1, "CSDL::CreateRenderer", false},
        InjectedFailure{"CreateTexture", "SDL_CreateTexture", 1, "CSDL::CreateTexture", false},
        InjectedFailure{"UpdateTextureFirstPass", "SDL_UpdateTexture", 1, "CSDL::UpdateTexture",
                        false},
        InjectedFailure{"UpdateTextureMiddlePass", "SDL_UpdateTexture", 32, "CSDL::UpdateTexture",
                        false},
        InjectedFailure{"UpdateTextureLastPass", "SDL_UpdateTexture", kPassCount,
                        "CSDL::UpdateTexture", false},
        InjectedFailure{"UpdateTextureRepaint", "SDL_UpdateTexture", 1, "CSDL::UpdateTexture",
                        true},
        InjectedFailure{"RenderCopyFirstPass", "SDL_RenderCopy", 1, "CSDL::RenderCopy", false},
        InjectedFailure{"RenderCopyMiddlePass", "SDL_RenderCopy", 32, "CSDL::RenderCopy", false},
        InjectedFailure{"RenderCopyLastPass", "SDL_RenderCopy", kPassCount, "CSDL::RenderCopy",
                        false},
        InjectedFailure{"RenderCopyRepaint", "SDL_RenderCopy", 1, "CSDL::RenderCopy", true}),
    CaseName());

// A session bus of the test's own: dbus-daemon on a socket in a folder of
// its own, ended with the test.
class SessionBus
{
public:
    static constexpr PackagedProgram kProgram{"dbus-daemon", "dbus-daemon"};

    SessionBus()
    {
        daemon_ = std::make_unique<ChildProcess>(
            kProgram.name,
            std::vector<std::string>{"--session", "--nofork", "--nopidfile",
                                     "--address=unix:path=" + folder_.Path() + "/bus",
                                     "--print-address=1"},
            std::vector<EnvironmentChange>{}, ChildOptions(ChildErrors::JoinOutput));
        // It prints its address, and a newline, once it takes connections.
        started_ = WaitWhile(
            kProgram.name, [this] { return daemon_->Running(); },
            [this] {
                const std::string said = daemon_->Output();
                const std::size_t end = said.find('\n');
                if (end != std::string::npos)
                    address_ = said.substr(0, end);
                return !address_.empty();
            },
            kServerDeadline, "dbus-daemon's address");
    }

    // For DBUS_SESSION_BUS_ADDRESS; empty if dbus-daemon did not start.
    const std::string &Address() const { return address_; }
    // Why it did not start.
    std::string Failure() const { return started_.Failure() + "\n" + daemon_->Output(); }

private:
    const TemporaryPath folder_{"bus", TemporaryPath::Kind::Folder};
    std::unique_ptr<ChildProcess> daemon_;
    Waited started_;
    std::string address_;
};

class StandardOutput : public WithFailureInjected
{
protected:
    StandardOutput() { Needs({SessionBus::kProgram}); }

    // The program started with `>&-` on the recording display, in front of
    // the test's X server, and `bus` in its environment; SDL_CreateWindow
    // fails, and the failure line must go nowhere: standard output leads to
    // /dev/null, or is still closed, when it is printed, and the X server
    // never sees it.
    void ExpectTheLineGoesNowhere(const std::string &what,
                                  const std::vector<EnvironmentChange> &bus)
    {
        XRecordingProxy proxy(server_->Display());
        ASSERT_FALSE(proxy.Display().empty()) << "no port for the recording display";
        // SDL_Init has opened its connections by the time the window is asked for.
        RunOptions run = Failing("SDL_CreateWindow", 1);
        run.streams.closeOutput = true;
        run.environment.push_back({"DISPLAY", proxy.Display()});
        run.environment.push_back({"CORVELLASYNE_OUTPUT_TARGET", outputTargetPath_});
        run.environment.insert(run.environment.end(), bus.begin(), bus.end());
        ASSERT_NO_FATAL_FAILURE(Start(server_->ClientRun(run)));

        ASSERT_NO_FATAL_FAILURE(ExpectFailureExit(what));
        EXPECT_EQ(program_->Errors(), "") << what;
        EXPECT_EQ(ReadCounts(countsPath_)["failed"]["SDL_CreateWindow"], 1) << what;
        const std::string written = ReadWholeFile(outputTargetPath_);
        const std::string target = written.substr(0, written.find('\n'));
        EXPECT_TRUE(target == "/dev/null" || target == "closed")
            << what << " standard output led to " << target
            << " at the failure: a connection took its number, and the line went there";
        const std::string sent = proxy.Received();
        EXPECT_FALSE(sent.empty()) << what << " the program never reached the X server";
        EXPECT_EQ(sent.find("Error in"), std::string::npos)
            << what << " the failure line went to the display";

        XConnection another(server_->Display());
        ASSERT_TRUE(another.Connected()) << what << " the X server no longer serves";
        EXPECT_EQ(another.FindProgramWindow(), static_cast<Window>(None)) << what;
    }
};

// Started with `>&-`, the program must not let a connection it opens take
// the number of standard output: the failure line would be sent there. SDL
// connects to a session bus first where there is one, and where there is
// none and dbus-launch is installed (dbus-x11) it starts one for the
// display; then the X connection follows.
TEST_F(StandardOutput, ClosedKeepsTheFailureLineOutOfTheXConnection)
{
    ASSERT_NO_FATAL_FAILURE(StartServer());
    // No bus to be found: neither in the environment nor in a runtime folder.
    const TemporaryPath runtime("runtime", TemporaryPath::Kind::Folder);
    ASSERT_NO_FATAL_FAILURE(
        ExpectTheLineGoesNowhere("without a session bus:", {{"DBUS_SESSION_BUS_ADDRESS", "", true},
                                                            {"XDG_RUNTIME_DIR", runtime.Path()}}));

    const SessionBus bus;
    ASSERT_FALSE(bus.Address().empty()) << "dbus-daemon did not start: " << bus.Failure();
    ExpectTheLineGoesNowhere("on a session bus:", {{"DBUS_SESSION_BUS_ADDRESS", bus.Address()}});
}

TEST_F(StandardOutput, FullStillEndsWithStatusOne)
{
    ASSERT_NO_FATAL_FAILURE(StartServer());
    RunOptions run = Failing("SDL_UpdateTexture", 1);
    run.streams.outputPath = "/dev/full";
    ASSERT_NO_FATAL_FAILURE(Start(server_->ClientRun(run)));

    ASSERT_NO_FATAL_FAILURE(ExpectFailureExit());
    EXPECT_EQ(program_->Errors(), "");
}

// A pipe whose reader has gone (`corvellasyne | head -c 0`) loses the line
// as a full disk does: the status is still 1, and SIGPIPE must not end the
// program instead.
TEST_F(StandardOutput, AClosedPipeStillEndsWithStatusOne)
{
    ASSERT_NO_FATAL_FAILURE(StartServer());
    RunOptions run = Failing("SDL_UpdateTexture", 1);
    run.streams.outputToClosedPipe = true;
    ASSERT_NO_FATAL_FAILURE(Start(server_->ClientRun(run)));

    ASSERT_NO_FATAL_FAILURE(ExpectFailureExit());
    EXPECT_EQ(program_->Errors(), "");
}

}  // namespace
