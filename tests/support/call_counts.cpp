// SPDX-License-Identifier: MIT
#include "support/call_counts.h"

#include "support/process.h"

#include <sstream>

Counts ReadCounts(const std::string &path)
{
    Counts counts;
    std::istringstream lines(ReadWholeFile(path));
    std::string moment;
    std::string function;
    long count = 0;
    // Reading stops at the first triple that does not parse; a repeated moment and function keeps
    // its last count.
    while (lines >> moment >> function >> count)
        counts[moment][function] = count;
    return counts;
}
