// SPDX-License-Identifier: MIT
// How long the user waits beyond the pauses: runs the real program and the
// plain SDL program of plain_program.cpp (the same passes and pauses, no
// classes) in one Xvfb, taking turns, and reports for each, as medians, the
// time from launch to the first presented pass and the time each pass adds
// to its 50 ms pause. Frames are read back as fast as the X server gives
// them, so each figure carries an error of about one capture (a few
// milliseconds, shared out over 63 passes for the second). Last comes the
// ratio of the two start-ups: the plain program makes the same SDL calls up
// to its first picture, so its start-up is the floor. That start-up is
// taken at the first SDL_RenderPresent, which the SDL interposer
// (inject/sdl_interposer.c), preloaded, notes without failing anything: the
// capture that sees the first pass comes a little later, and later still
// for a window that the X server maps only then. A run counts only
// when every frame is exactly the first passes of the finished picture, so
// the plain program is held to the same picture as the real one.
//
//   measure_pace [RUNS]   (runs of each program, 5 by default)
#include "support/deadlines.h"
#include "support/frame_progress.h"
#include "support/process.h"
#include "support/program_passes.h"
#include "support/start_program.h"
#include "support/watch.h"
#include "support/x_connection.h"
#include "support/xvfb_server.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
    double firstPresentMs = 0;
    double firstPassMs = 0;
    double overheadPerPassMs = 0;
};

double Milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

bool MeasureOnce(const std::string &binary, const std::string &display, XConnection &x, Run &run)
{
    const double pauseMs = Milliseconds(kTurn);
    const TemporaryPath firstPresent("first-present");
    RunOptions options;
    options.program = binary;
    options.preload = CORVELLASYNE_SDL_INTERPOSER;
    options.environment = {{"CORVELLASYNE_FIRST_PRESENT", firstPresent.Path()}};
    const auto launched = Clock::now();
    const std::unique_ptr<ChildProcess> started = StartProgram(display, options);
    ChildProcess &program = *started;
    Window window = None;
    Clock::time_point first{};
    Clock::time_point finished{};
    Capture frame;
    const bool shown = WatchWindow(x, program, window, std::chrono::minutes(2), kNoPause, frame,
                                   [&](const Capture &seen) {
                                       const int passes = PassesShown(seen);
                                       const auto now = Clock::now();
                                       if (passes >= 1 && first == Clock::time_point{})
                                           first = now;
                                       finished = now;
                                       return passes == kPassCount;
                                   });
    if (!shown)
        return false;
    run.firstPassMs = Milliseconds(first - launched);
    run.overheadPerPassMs = Milliseconds(finished - first) / (kPassCount - 1) - pauseMs;
    x.SendDeleteWindow(window);
    const bool ended = program.WaitForExit(std::chrono::seconds(30));
    // steady_clock counts from the same start as the library's clock.
    const double presentedMs = std::strtod(ReadWholeFile(firstPresent.Path()).c_str(), nullptr);
    run.firstPresentMs =
        presentedMs -
        std::chrono::duration<double, std::milli>(launched.time_since_epoch()).count();
    return ended && presentedMs > 0;
}

struct Program {
    const char *name;
    // Empty for the program under test; RunOptions::program otherwise.
    const char *binary;
    std::vector<double> firstPresent;
    std::vector<double> firstPass;
    std::vector<double> overhead;
};

}  // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? static_cast<int>(std::strtol(argv[1], nullptr, 10)) : 5;
    if (runs < 1) {
        std::fprintf(stderr, "usage: %s [RUNS]  (a positive number, 5 by default)\n", argv[0]);
        return 2;
    }
    XvfbServer server;
    if (server.Display().empty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    XConnection x(server.Display());
    std::vector<Program> programs = {{"corvellasyne", "", {}, {}, {}},
                                     {"plain program", CORVELLASYNE_PLAIN_BINARY, {}, {}, {}}};
    // Taking turns shares out whatever else the machine does between both;
    // and since going first in a round changes the start-up by some 15 ms,
    // they swap places every round.
    for (int i = 0; i < runs; ++i) {
        for (int turn = 0; turn < 2; ++turn) {
            Program &program = programs[(i + turn) % 2];
            Run run;
            if (!MeasureOnce(program.binary, server.Display(), x, run)) {
                std::fprintf(stderr, "%s: run %d did not finish\n", program.name, i + 1);
                return 1;
            }
            std::printf("%-13s run %d: first picture presented after %.1f ms, seen after %.1f "
                        "ms, %.2f ms per pass beyond the pause\n",
                        program.name, i + 1, run.firstPresentMs, run.firstPassMs,
                        run.overheadPerPassMs);
            program.firstPresent.push_back(run.firstPresentMs);
            program.firstPass.push_back(run.firstPassMs);
            program.overhead.push_back(run.overheadPerPassMs);
        }
    }
    std::printf("medians of %d runs each:\n", runs);
    for (const Program &program : programs) {
        std::printf("  %-13s launch to first picture presented %.1f ms, seen %.1f ms; overhead "
                    "per pass %.2f ms\n",
                    program.name, Median(program.firstPresent), Median(program.firstPass),
                    Median(program.overhead));
    }
    // The plain program makes the same SDL calls up to its first picture:
    // the start-up's floor.
    std::printf("  start-up to the first picture presented, corvellasyne / plain program: %.2f\n",
                Median(programs[0].firstPresent) / Median(programs[1].firstPresent));
    return 0;
}
