// SPDX-License-Identifier: MIT
#include "streams.h"

// Windows hands a program without a console no descriptors to reuse in this
// way; there is nothing to do there.
#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

void OpenMissingStandardStreams()
{
    constexpr int kStandardStreams = 3;
    for (int fd = 0; fd < kStandardStreams; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free number is this one, since every lower one is open by now.
        const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened > fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}
#else
void OpenMissingStandardStreams()
{
}
#endif
