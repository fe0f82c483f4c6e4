// SPDX-License-Identifier: MIT
// Thirty runs in one X server, each closed at a random moment of the
// refinement or of the wait: every one must end with status 0 and print
// nothing. The seed is printed, and CORVELLASYNE_SOAK_SEED repeats a run.
#include "support/program_in_x_server.h"

#include <cstdlib>
#include <random>
#include <thread>

namespace {

std::uint32_t SoakSeed()
{
    if (const char *given = std::getenv("CORVELLASYNE_SOAK_SEED"))
        return static_cast<std::uint32_t>(std::strtoul(given, nullptr, 10));
    return std::random_device{}();
}

using Soak = ProgramInXServer;

TEST_F(Soak, ThirtyRunsClosedAtRandomMomentsAllEndCleanly)
{
    constexpr int kRuns = 30;
    // The refinement lasts at least 64 pauses of 50 ms.
    constexpr int kRefinementMs = 3200;
    constexpr int kWaitingMs = 500;
    const std::uint32_t seed = SoakSeed();
    std::printf("soak seed: %u (CORVELLASYNE_SOAK_SEED=%u repeats this run)\n", seed, seed);
    RecordProperty("seed", std::to_string(seed));
    std::mt19937 random(seed);

    for (int run = 0; run < kRuns; ++run) {
        ASSERT_NO_FATAL_FAILURE(StartAndFindWindow());
        const bool waiting = run % 2 == 1;
        if (waiting) {
            ASSERT_TRUE(WaitForEverySubGrid(kPictureDeadline)) << "run " << run;
        }
        const int pauseMs =
            std::uniform_int_distribution<int>(0, waiting ? kWaitingMs : kRefinementMs)(random);
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));

        x_->SendDeleteWindow(window_);
        ASSERT_NO_FATAL_FAILURE(ExpectCleanExit(
            "run " + std::to_string(run) + " (" + (waiting ? "waiting" : "refining") +
            ", closed after " + std::to_string(pauseMs) + " ms):"));
    }
}

}  // namespace
