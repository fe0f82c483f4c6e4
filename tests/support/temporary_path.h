// SPDX-License-Identifier: MIT
// Files and folders of the tests' own, under $TMPDIR or /tmp, each named
// corvellasyne-<stem>-XXXXXX and removed again when its owner goes.
//
//   const TemporaryPath counts{"counts"};  // an empty file, counts.Path()
//   const TemporaryPath folder{"xdg", TemporaryPath::Kind::Folder};
#ifndef CORVELLASYNE_TESTS_TEMPORARY_PATH_H
#define CORVELLASYNE_TESTS_TEMPORARY_PATH_H

#include <string>

class TemporaryPath
{
public:
    // A folder is one only its owner may enter, as a Wayland runtime folder must be.
    enum class Kind { File, Folder };

    explicit TemporaryPath(const std::string &stem, Kind kind = Kind::File);
    // Removes it, a folder with all in it, unless Keep() was called.
    ~TemporaryPath();
    TemporaryPath(const TemporaryPath &) = delete;
    TemporaryPath &operator=(const TemporaryPath &) = delete;

    // Its path; empty if it could not be made.
    const std::string &Path() const { return path_; }
    // Leaves it where it is, for a look after a failed test (a log).
    void Keep() { kept_ = true; }

private:
    std::string path_;
    bool kept_ = false;
};

#endif
