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
        // open takes the lowest free number, and that is this one, since
        // every lower one is open by now. Kept open for the process's life.
        static_cast<void>(open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY));
    }
}
#else
void OpenMissingStandardStreams()
{
}
#endif
