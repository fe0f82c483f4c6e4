// SPDX-License-Identifier: MIT
#include "support/start_program.h"

#include "support/program_under_test.h"

std::unique_ptr<ChildProcess> StartProgram(const std::string &display, const RunOptions &run)
{
    std::vector<std::string> arguments(run.wrapper.begin(), run.wrapper.end());
    arguments.push_back(run.program.empty() ? ProgramUnderTest() : run.program);
    arguments.insert(arguments.end(), run.arguments.begin(), run.arguments.end());
    const std::string command = arguments.front();
    arguments.erase(arguments.begin());
    // No shader cache: a package build's HOME may be unwritable or point
    // nowhere (sbuild's does), and Mesa would say so on standard error,
    // which the tests hold empty; nor may a build write into HOME at all.
    // SDL_VIDEODRIVER is cleared so that a driver named by the caller's
    // environment cannot take the program off the display.
    std::vector<EnvironmentChange> environment = {
        {"DISPLAY", display}, {"SDL_VIDEODRIVER", "", true}, {"MESA_SHADER_CACHE_DISABLE", "true"}};
    // A sanitized build's preload first, then the run's own library.
    std::string preload = SanitizerPreload();
    if (!run.preload.empty())
        preload += (preload.empty() ? "" : " ") + run.preload;
    if (!preload.empty())
        environment.push_back({"LD_PRELOAD", preload});
    environment.insert(environment.end(), run.environment.begin(), run.environment.end());
    return std::make_unique<ChildProcess>(command, arguments, environment, run.streams);
}

std::string SanitizerPreload()
{
    return CORVELLASYNE_SANITIZER_PRELOAD;
}
