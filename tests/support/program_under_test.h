// SPDX-License-Identifier: MIT
// Which program the tests run: the one this build made, or one installed
// elsewhere, as a distribution's tests of its package run it.
#ifndef CORVELLASYNE_TESTS_PROGRAM_UNDER_TEST_H
#define CORVELLASYNE_TESTS_PROGRAM_UNDER_TEST_H

#include <cstdlib>
#include <string>

// CORVELLASYNE_TEST_PROGRAM, when set, names the program
// (/usr/bin/corvellasyne); otherwise it is CORVELLASYNE_BINARY, the one the
// test executable was built for.
inline std::string ProgramUnderTest()
{
    const char *named = std::getenv("CORVELLASYNE_TEST_PROGRAM");
    return named != nullptr && *named != '\0' ? named : CORVELLASYNE_BINARY;
}

#endif
