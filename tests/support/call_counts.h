// SPDX-License-Identifier: MIT
// What the preloaded SDL interposer (inject/sdl_interposer.c) counted of the
// program's SDL calls.
#ifndef CORVELLASYNE_TESTS_CALL_COUNTS_H
#define CORVELLASYNE_TESTS_CALL_COUNTS_H

#include <map>
#include <string>

// "moment function count" lines: the counts right after a failing call
// ("failed") and at exit ("exited"), by moment and then by function.
using Counts = std::map<std::string, std::map<std::string, long>>;

Counts ReadCounts(const std::string &path);

#endif
