// SPDX-License-Identifier: MIT
#include "support/needed_programs.h"

// Goes through the programs that Needs() gathered, before each test's body. FAIL and GTEST_SKIP
// both return from here, so the first missing program is the one reported, and GoogleTest then
// leaves the body out.
void NeededPrograms::SetUp()
{
    for (const PackagedProgram &program : needed_) {
        if (Installed(program))
            continue;
        // A build that must run every test (CI) fails instead.
        if (CORVELLASYNE_REQUIRE_ALL_TESTS)
            FAIL() << NotInstalled(program) << ", and CORVELLASYNE_REQUIRE_ALL_TESTS is on";
        GTEST_SKIP() << NotInstalled(program);
    }
}

void NeededPrograms::Needs(std::initializer_list<PackagedProgram> programs)
{
    for (const PackagedProgram &program : programs)
        needed_.push_back(program);
}

void NeededPrograms::Needs(const std::vector<PackagedProgram> &programs)
{
    needed_.insert(needed_.end(), programs.begin(), programs.end());
}
