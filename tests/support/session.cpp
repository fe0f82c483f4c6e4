/*
 * Brings up Xvfb, a connection to it and the program, then finds the program's window and compares
 * its frames with the finished picture. Launch() fills server_, x_, program_ and window_ in that
 * order, as each step uses what came before. The waits read these members, so they need a Launch()
 * that got to its end.
 */
#include "support/session.h"

#include <thread>

void ProgramInXServer::Launch(const std::vector<std::string> &arguments)
{
    server_ = std::make_unique<XvfbServer>();
    ASSERT_FALSE(server_->Display().empty()) << "Xvfb did not start";
    x_ = std::make_unique<XSession>(server_->Display());
    ASSERT_TRUE(x_->Connected()) << "cannot reach Xvfb at " << server_->Display();
    program_ = std::make_unique<ChildProcess>(
        CORVELLASYNE_BINARY, arguments,
        std::vector<EnvironmentChange>{{"DISPLAY", server_->Display()},
                                       {"SDL_VIDEODRIVER", "", true}});
    window_ = x_->WaitForWindow("Corvellasyne", kWindowWidth, kWindowHeight, kWindowDeadline);
    ASSERT_NE(window_, static_cast<Window>(None)) << "no 640 x 480 window titled Corvellasyne";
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
    const auto end = std::chrono::steady_clock::now() + kRepaintDeadline;
    while (std::chrono::steady_clock::now() < end && program_->Running()) {
        // A failed grab is no failure of the wait: it is tried again after 20 ms.
        if (x_->Grab(window_, last) && FirstDifference(last).empty())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}
