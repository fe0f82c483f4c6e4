// SPDX-License-Identifier: MIT
#include "support/program_in_weston.h"

#include "support/desktop_started.h"

#include <string>
#include <vector>

namespace {

// An X screen with room for weston's window at `scale`, and as much room
// beside it as at scale 1, where the pointer waits.
std::vector<std::string> ScreenArguments(int scale)
{
    if (scale == 1)
        return {};
    const int width = Weston::kWidth * scale + XvfbServer::kWidth - Weston::kWidth;
    const int height = Weston::kHeight * scale + XvfbServer::kHeight - Weston::kHeight;
    return {"-screen", "0", std::to_string(width) + "x" + std::to_string(height) + "x24"};
}

}  // namespace

ProgramInWeston::ProgramInWeston()
{
    Needs({Weston::kProgram});
}

void ProgramInWeston::StartWeston(bool xwayland, WestonRenderer renderer, int scale)
{
    if (server_ == nullptr) {
        ASSERT_NO_FATAL_FAILURE(StartServer(ScreenArguments(scale)));
    }
    weston_ = StartOnServer<Weston>(xwayland, renderer, scale);
    ExpectStarted(*weston_);
}
