// SPDX-License-Identifier: MIT
#include "support/wait_until.h"

namespace {

// "60 s", "1.5 s" or "300 ms".
std::string Duration(std::chrono::milliseconds duration)
{
    const long long ms = duration.count();
    if (ms < 1000)
        return std::to_string(ms) + " ms";
    std::string seconds = std::to_string(ms / 1000);
    if (ms % 1000 != 0) {
        // Adding 1000 keeps the leading zeros: 2050 ms leaves 50, so "1050" loses its first digit
        // to give "050", then its trailing zero, for "2.05 s".
        std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
        // The remainder is not zero here, so a digit other than 0 is there to be found.
        fraction.erase(fraction.find_last_not_of('0') + 1);
        seconds += "." + fraction;
    }
    return seconds + " s";
}

}  // namespace

Waited::Waited(const std::string &what, std::chrono::milliseconds deadline)
    : failure_("still waiting for " + what + " after " + Duration(deadline))
{
}

Waited Waited::Ended(const std::string &who, const std::string &what)
{
    Waited ended;
    ended.failure_ = who + " ended while waiting for " + what;
    return ended;
}

std::ostream &operator<<(std::ostream &out, const Waited &waited)
{
    return out << waited.Failure();
}
