// SPDX-License-Identifier: MIT
#include "support/preload.h"

#include <cstdlib>

// Gathers names joined by spaces and, for paths with a space, their folders joined by colons; each
// string becomes a change only if it is not empty. "/a b/libx.so" gives the name "libx.so" and the
// folder "/a b".
std::vector<EnvironmentChange> PreloadEnvironment(const std::vector<std::string> &libraries)
{
    std::string preload;
    std::string folders;
    for (const std::string &library : libraries) {
        if (library.empty())
            continue;
        std::string named = library;
        const std::size_t slash = library.rfind('/');
        if (library.find(' ') != std::string::npos && slash != std::string::npos) {
            named = library.substr(slash + 1);
            folders += (folders.empty() ? "" : ":") + library.substr(0, slash);
        }
        preload += (preload.empty() ? "" : " ") + named;
    }
    std::vector<EnvironmentChange> environment;
    if (preload.empty())
        return environment;
    environment.push_back({"LD_PRELOAD", preload});
    if (!folders.empty()) {
        const char *inherited = std::getenv("LD_LIBRARY_PATH");
        // An empty inherited value is left out: ld.so would take the empty entry after the colon
        // as the current folder.
        if (inherited != nullptr && *inherited != '\0')
            folders += std::string(":") + inherited;
        environment.push_back({"LD_LIBRARY_PATH", folders});
    }
    return environment;
}
