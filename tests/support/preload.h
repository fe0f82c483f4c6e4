// SPDX-License-Identifier: MIT
// The environment that preloads libraries into a child (the sanitizer's
// runtime, the SDL interposer), wherever the build folder is.
//
// ld.so splits LD_PRELOAD at spaces and colons and knows no quoting, so a
// library whose path holds a space (a build folder named so) is preloaded by
// its file name alone, and its folder goes in front of LD_LIBRARY_PATH, which
// is split at colons only.
#ifndef CORVELLASYNE_TESTS_PRELOAD_H
#define CORVELLASYNE_TESTS_PRELOAD_H

#include "support/process.h"

#include <string>
#include <vector>

// LD_PRELOAD naming `libraries` (paths, in the order given), and
// LD_LIBRARY_PATH where one of them needs it; nothing if there are none.
std::vector<EnvironmentChange> PreloadEnvironment(const std::vector<std::string> &libraries);

#endif
