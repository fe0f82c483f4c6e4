// SPDX-License-Identifier: MIT
#include "support/temporary_path.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

// $TMPDIR/corvellasyne-<stem>-XXXXXX, as mkstemp and mkdtemp take it.
std::vector<char> TemporaryPattern(const std::string &stem)
{
    const char *dir = std::getenv("TMPDIR");
    const std::string pattern =
        std::string(dir != nullptr ? dir : "/tmp") + "/corvellasyne-" + stem + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    return name;
}

// An empty file of its own; empty if it could not be made.
std::string NewTemporaryFile(const std::string &stem)
{
    std::vector<char> name = TemporaryPattern(stem);
    const int fd = mkstemp(name.data());
    if (fd < 0)
        return {};
    close(fd);
    return std::string(name.data());
}

// A folder only its owner may enter; empty if it could not be made.
std::string NewTemporaryFolder(const std::string &stem)
{
    std::vector<char> name = TemporaryPattern(stem);
    return mkdtemp(name.data()) != nullptr ? std::string(name.data()) : std::string();
}

// Removes such a file or folder and all in it; nothing if `path` is empty.
void RemoveFolder(const std::string &path)
{
    if (!path.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
}

}  // namespace

TemporaryPath::TemporaryPath(const std::string &stem, Kind kind)
    : path_(kind == Kind::File ? NewTemporaryFile(stem) : NewTemporaryFolder(stem))
{
}

TemporaryPath::~TemporaryPath()
{
    if (!kept_)
        RemoveFolder(path_);
}
