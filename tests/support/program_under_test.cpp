// SPDX-License-Identifier: MIT
#include "support/program_under_test.h"

#include <cstdlib>

std::string ProgramUnderTest()
{
    // A variable that is set but empty counts as unset here.
    const char *named = std::getenv("CORVELLASYNE_TEST_PROGRAM");
    return named != nullptr && *named != '\0' ? named : CORVELLASYNE_BINARY;
}
