// SPDX-License-Identifier: MIT
// Starting the program on an X display, as the window tests' fixture, the
// picture recorder and the benchmark of the pace all start it: one way, so
// that what the tests hold the program to is what the tools measure.
#ifndef CORVELLASYNE_TESTS_START_PROGRAM_H
#define CORVELLASYNE_TESTS_START_PROGRAM_H

#include "support/process.h"

#include <memory>
#include <string>
#include <vector>

// What a run of the program is started with besides the display.
struct RunOptions {
    // After the program's name.
    std::vector<std::string> arguments;
    // A command the program runs under (valgrind and its options).
    std::vector<std::string> wrapper;
    // More variables, after (and so over) those StartProgram sets.
    std::vector<EnvironmentChange> environment;
    // A library preloaded ahead of the program (the SDL interposer).
    std::string preload;
    // Where its standard error goes, and other standard streams.
    ChildOptions streams;
    // Another program started the same way (the benchmark's plain SDL
    // program); empty for the program under test (program_under_test.h).
    std::string program;
};

// Starts the program with DISPLAY set to `display`, on SDL's own choice of
// video driver, without Mesa's shader cache, and with a sanitized build's
// preload ahead of `run`'s. It returns at once: a caller that needs the
// window waits for it itself (the window tests' fixture, program_in_x_server.h).
std::unique_ptr<ChildProcess> StartProgram(const std::string &display,
                                           const RunOptions &run = RunOptions());

// For a run whose leaks are not the program's to count: in a sanitized
// build, LeakSanitizer told not to count them; nothing in other builds. Such
// a run loads libraries that it unloads before the count (Mesa's EGL for
// SDL's offscreen driver, libdecor's title bar on Wayland), whose leaks then
// come from an unknown module no suppression can name; or it runs as a user
// who cannot read the suppressions in the source tree (sway's). The same
// build counts the program's own leaks in every run on X11.
std::vector<EnvironmentChange> LeaksNotCounted();

// What a sanitized build preloads into every program it starts (its
// runtime, the OpenGL driver: tests/CMakeLists.txt says why); empty in
// other builds.
std::string SanitizerPreload();

#endif
