// SPDX-License-Identifier: MIT
#include "support/program_in_x_server.h"

void ProgramInXServer::Launch(const std::vector<std::string> &arguments,
                              const std::vector<std::string> &wrapper)
{
    server_ = std::make_unique<XvfbServer>();
    ASSERT_FALSE(server_->Display().empty()) << "Xvfb did not start";
    x_ = std::make_unique<XSession>(server_->Display());
    ASSERT_TRUE(x_->Connected()) << "cannot reach Xvfb at " << server_->Display();
    Start(arguments, wrapper);
}

void ProgramInXServer::Relaunch()
{
    program_.reset();
    Start({}, {});
}

void ProgramInXServer::Start(const std::vector<std::string> &arguments,
                             const std::vector<std::string> &wrapper)
{
    std::vector<std::string> command = wrapper;
    command.push_back(CORVELLASYNE_BINARY);
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<EnvironmentChange> environment = {{"DISPLAY", server_->Display()},
                                                  {"SDL_VIDEODRIVER", "", true}};
    const char *preload = CORVELLASYNE_SANITIZER_PRELOAD;
    if (*preload != '\0') {
        // A sanitized build: keep the OpenGL driver loaded (see tests/CMakeLists.txt);
        // AddressSanitizer's runtime then no longer comes first, which is fine here.
        environment.push_back({"LD_PRELOAD", preload});
        environment.push_back({"ASAN_OPTIONS", "verify_asan_link_order=0"});
    }
    program_ = std::make_unique<ChildProcess>(
        command.front(), std::vector<std::string>(command.begin() + 1, command.end()), environment);
    window_ = x_->WaitForWindow(kWindowTitle, kWindowWidth, kWindowHeight, kWindowDeadline);
    ASSERT_NE(window_, static_cast<Window>(None)) << "no 640 x 480 window titled Corvellasyne";
}

bool ProgramInXServer::WaitForEverySubGrid(std::chrono::seconds deadline)
{
    // Paced, so that the capturing leaves the CPU to a program under valgrind.
    Capture frame;
    return WaitForFrame(deadline, std::chrono::milliseconds(50), frame, ShowsEverySubGrid);
}

void ProgramInXServer::TearDown()
{
    // The program first, then our connection, then the server they share.
    program_.reset();
    x_.reset();
    server_.reset();
}

bool ProgramInXServer::WaitForFinishedPicture()
{
    return WaitForFinishedPicture([](const Capture &, int) {});
}

bool ProgramInXServer::WaitForPictureRestored(Capture &last)
{
    return WaitForFrame(kRepaintDeadline, std::chrono::milliseconds(20), last,
                        [](const Capture &frame) { return FirstDifference(frame).empty(); });
}

void ProgramInXServer::ExpectCleanExit(const std::string &what)
{
    ASSERT_TRUE(program_->WaitForExit(kExitDeadline)) << what << " the program did not end";
    EXPECT_EQ(program_->TerminatingSignal(), 0) << what;
    EXPECT_EQ(program_->ExitStatus(), 0) << what;
    EXPECT_EQ(program_->Output(), "") << what;
}
