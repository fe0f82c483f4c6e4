// SPDX-License-Identifier: MIT
// The process's standard streams, made safe before anything else opens a file.
//
// A program started with a standard descriptor closed (`>&-`) hands that
// number to the next file it opens; for this program that is the X server's
// connection, and the failure line would be written into it. Opening the
// missing ones on /dev/null first keeps 0, 1 and 2 taken: the line is lost,
// as its reader asked, and nothing reaches the display.
#ifndef CORVELLASYNE_STREAMS_H
#define CORVELLASYNE_STREAMS_H

// Opens each of standard input, output and error that is closed on the null
// device. Call it first in main, before SDL opens anything.
void OpenMissingStandardStreams();

#endif
