// SPDX-License-Identifier: MIT
#include "support/start_program.h"

#include "support/preload.h"
#include "support/program_under_test.h"

#include <sstream>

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
    // A sanitized build's preload first (tests/CMakeLists.txt lists it with
    // spaces between), then the run's own library.
    std::vector<std::string> libraries;
    std::istringstream sanitizerPreload(SanitizerPreload());
    for (std::string library; sanitizerPreload >> library;)
        libraries.push_back(library);
    if (!run.preload.empty())
        libraries.push_back(run.preload);
    const std::vector<EnvironmentChange> preload = PreloadEnvironment(libraries);
    environment.insert(environment.end(), preload.begin(), preload.end());
    environment.insert(environment.end(), run.environment.begin(), run.environment.end());
    return std::make_unique<ChildProcess>(command, arguments, environment, run.streams);
}

std::vector<EnvironmentChange> LeaksNotCounted()
{
    if (SanitizerPreload().empty())
        return {};
    return {{"LSAN_OPTIONS", "detect_leaks=0"}};
}

std::string SanitizerPreload()
{
    return CORVELLASYNE_SANITIZER_PRELOAD;
}
