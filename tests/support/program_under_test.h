// SPDX-License-Identifier: MIT
// Which program the tests run: the one this build made, or one installed
// elsewhere, as a distribution's tests of its package run it.
#ifndef CORVELLASYNE_TESTS_PROGRAM_UNDER_TEST_H
#define CORVELLASYNE_TESTS_PROGRAM_UNDER_TEST_H

#include <string>

// CORVELLASYNE_TEST_PROGRAM, when set, names the program
// (/usr/bin/corvellasyne); otherwise it is the one the test executable was
// built for. Each test executable compiles program_under_test.cpp with that
// program's path in CORVELLASYNE_BINARY, so that the fixtures that start it
// are built once for all of them.
std::string ProgramUnderTest();

#endif
