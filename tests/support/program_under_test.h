// SPDX-License-Identifier: MIT
// Which program the tests run: the one this build made, or one installed
// elsewhere, as a distribution's tests of its package run it.
#ifndef CORVELLASYNE_TESTS_PROGRAM_UNDER_TEST_H
#define CORVELLASYNE_TESTS_PROGRAM_UNDER_TEST_H

#include <string>

// CORVELLASYNE_TEST_PROGRAM, when set, names the program
// (/usr/bin/corvellasyne); otherwise it is the one the test executable was
// built for: program_under_test.cpp is compiled once for each program, with
// its path in CORVELLASYNE_BINARY, and a test executable links the one it
// runs. The fixtures that start it are then built once for all of them.
std::string ProgramUnderTest();

#endif
