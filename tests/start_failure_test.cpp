// SPDX-License-Identifier: MIT
// The built program started where SDL cannot open its window (no display, no
// accelerated renderer): one line on standard output, status 1.
#include "support/case_name.h"
#include "support/deadlines.h"
#include "support/process.h"
#include "support/program_under_test.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct FailureCase {
    const char *name;
    std::vector<EnvironmentChange> environment;
    const char *prefix;
};

void PrintTo(const FailureCase &failure, std::ostream *out)
{
    *out << failure.name;
}

class FailingStart : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P(FailingStart, PrintsOneErrorLineAndExitsWithOne)
{
    const FailureCase &failure = GetParam();
    ChildProcess program(ProgramUnderTest(), {}, failure.environment);
    ASSERT_TRUE(program.WaitForExit(kExitDeadline)) << "the program did not end";
    EXPECT_EQ(program.TerminatingSignal(), 0);
    EXPECT_EQ(program.ExitStatus(), 1);
    const std::string output = program.Output();
    EXPECT_EQ(output.rfind(failure.prefix, 0), 0u) << "output: " << output;
    EXPECT_GT(output.size(), std::string(failure.prefix).size()) << "SDL's error text is missing";
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << "output: " << output;
    EXPECT_EQ(output.back(), '\n');
}

INSTANTIATE_TEST_SUITE_P(Binary, FailingStart,
                         ::testing::Values(
                             // SDL's dummy video driver offers no accelerated renderer.
                             FailureCase{"NoAcceleratedRenderer",
                                         {{"SDL_VIDEODRIVER", "dummy"}},
                                         "Error in CSDL::CreateRenderer : "},
                             // An X display that nobody serves: SDL cannot even start its video.
                             FailureCase{"NoDisplay",
                                         {{"SDL_VIDEODRIVER", "x11"},
                                          {"DISPLAY", "/nonexistent/corvellasyne:0"}},
                                         "Error in CSDL::Init : "}),
                         CaseName());

}  // namespace
