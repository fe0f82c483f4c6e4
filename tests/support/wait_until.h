// SPDX-License-Identifier: MIT
// Every wait of the tests, the tools and the benchmark: a condition asked
// again, a pause apart, until it holds or a deadline passes.
//
//   const Waited ended = WaitUntil([&] { return !program.Running(); }, kExitDeadline, "the end");
//   ASSERT_TRUE(ended) << ended;  // "still waiting for the end after 60 s"
//
// `what` names what was awaited, for the failure message. A wait on what a
// process of the test's does (the program, a desktop) waits only while it
// runs (WaitWhile): its end is an answer too, and a failure that says so.
#ifndef CORVELLASYNE_TESTS_WAIT_UNTIL_H
#define CORVELLASYNE_TESTS_WAIT_UNTIL_H

#include "support/deadlines.h"

#include <chrono>
#include <ostream>
#include <string>
#include <thread>

// What came of a wait: true once the condition held; otherwise what was
// awaited and for how long.
class Waited
{
public:
    Waited() = default;
    Waited(const std::string &what, std::chrono::milliseconds deadline);
    // "<who> ended while waiting for <what>".
    static Waited Ended(const std::string &who, const std::string &what);

    explicit operator bool() const { return failure_.empty(); }
    // "still waiting for <what> after 60 s"; empty when the condition held.
    const std::string &Failure() const { return failure_; }

private:
    std::string failure_;
};

std::ostream &operator<<(std::ostream &out, const Waited &waited);

// Asks `condition()` until it is true, `pause` apart (kNoPause: at once
// again), for at most `deadline`; it is asked at least once.
template <typename Condition>
Waited WaitUntil(Condition condition, std::chrono::milliseconds deadline, const std::string &what,
                 std::chrono::milliseconds pause = kLookAgain)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return Waited(what, deadline);
        std::this_thread::sleep_for(pause);
    }
    return Waited();
}

// The same while `running()` holds: a wait on what a process does ends
// with the process, and says so.
template <typename Running, typename Condition>
Waited WaitWhile(const std::string &who, Running running, Condition condition,
                 std::chrono::milliseconds deadline, const std::string &what,
                 std::chrono::milliseconds pause = kLookAgain)
{
    bool ended = false;
    const Waited waited = WaitUntil(
        [&] {
            if (condition())
                return true;
            ended = !running();
            return ended;
        },
        deadline, what, pause);
    return ended ? Waited::Ended(who, what) : waited;
}

#endif
