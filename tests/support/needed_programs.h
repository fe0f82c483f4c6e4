// SPDX-License-Identifier: MIT
// The GoogleTest fixture of the tests that start programs besides
// themselves (a server, a desktop, a tool): its tests are skipped, saying
// what is missing, where one is not installed. CTest then counts them as
// skipped, not failed; a build with CORVELLASYNE_REQUIRE_ALL_TESTS fails them.
//
//   class OnSway : public NeededPrograms
//   {
//   protected:
//       OnSway() { Needs({Sway::kProgram}); }
//   };
#ifndef CORVELLASYNE_TESTS_NEEDED_PROGRAMS_H
#define CORVELLASYNE_TESTS_NEEDED_PROGRAMS_H

#include "support/process.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

class NeededPrograms : public ::testing::Test
{
protected:
    // Skips the test unless every program Needs() names is installed.
    void SetUp() override;
    // The programs the fixture's tests start; its constructor names them.
    void Needs(std::initializer_list<PackagedProgram> programs);
    void Needs(const std::vector<PackagedProgram> &programs);

private:
    std::vector<PackagedProgram> needed_;
};

#endif
