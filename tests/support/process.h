// SPDX-License-Identifier: MIT
// A child process for the tests: the built program, or a server it needs.
//
// The child's standard output goes to a file of its own, so the test can read
// every byte it printed after it ends. A child still running when its
// ChildProcess goes away is killed, whatever became of the test; and since
// each child asks the kernel to end it with its parent, not even a crashing
// test leaves one behind.
#ifndef CORVELLASYNE_TESTS_PROCESS_H
#define CORVELLASYNE_TESTS_PROCESS_H

#include "support/temporary_path.h"

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A program the tests start by name, and the Debian package that has it.
struct PackagedProgram {
    const char *name;
    const char *package;
};

// Whether `program` can be started: an executable file of that name in one
// of PATH's folders, where ChildProcess (execvp) looks for it, or at that
// path if the name has a '/'.
bool Installed(const PackagedProgram &program);
// "openbox is not installed (Debian package openbox)".
std::string NotInstalled(const PackagedProgram &program);

struct EnvironmentChange {
    std::string name;
    std::string value;
    bool unset = false;
};

// Where a child's standard error goes.
enum class ChildErrors {
    // The test's own standard error, where the test runner shows it.
    ToTheTest,
    // Into the child's output file, in the order written, read with Output():
    // for a server or a tool whose complaints belong with what it printed.
    JoinOutput,
    // A file of its own, read with Errors(): for a test that holds it empty.
    OwnFile,
};

// How a child is started besides its command and its environment.
struct ChildOptions {
    ChildOptions() = default;
    explicit ChildOptions(ChildErrors errorsTo) : errors(errorsTo) {}

    ChildErrors errors = ChildErrors::ToTheTest;
    // Started as a shell starts it with `>&-`.
    bool closeOutput = false;
    // Standard output opened on this file instead (`>/dev/full`); Output() is then empty.
    std::string outputPath;
    // Standard output a pipe whose reader has gone, as in `| true` once true
    // has ended; Output() is then empty.
    bool outputToClosedPipe = false;
    // A descriptor that stays open in the child across exec (Xvfb's
    // -displayfd), or -1.
    int keepOpenFd = -1;
};

class ChildProcess
{
public:
    ChildProcess(const std::string &path, const std::vector<std::string> &arguments,
                 const std::vector<EnvironmentChange> &environment = {},
                 const ChildOptions &options = ChildOptions());
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // True once the child has ended; waits at most `deadline` for it.
    bool WaitForExit(std::chrono::milliseconds deadline);
    bool Running();
    // The exit status, valid after WaitForExit returned true; -1 if a signal ended it.
    int ExitStatus() const { return exitStatus_; }
    int TerminatingSignal() const { return signal_; }
    // All the child wrote to standard output.
    std::string Output() const;
    // All it wrote to standard error, with ChildErrors::OwnFile, but for the
    // lines Mesa writes on every machine without a GPU (process.cpp names them).
    std::string Errors() const;
    pid_t Pid() const { return pid_; }
    // Asks the child to end (SIGTERM, and SIGCONT if it was stopped), and
    // kills it if it has not within a few seconds.
    void Stop();
    // Ends the child at once (SIGKILL), as a crash would, and reaps it.
    void Kill();

private:
    void Start(const std::string &path, const std::vector<std::string> &arguments,
               const std::vector<EnvironmentChange> &environment, const ChildOptions &options);
    bool Reap(bool block);

    pid_t pid_ = -1;
    bool ended_ = false;
    int exitStatus_ = -1;
    int signal_ = 0;
    const TemporaryPath output_{"out"};
    std::optional<TemporaryPath> errors_;
};

// Runs a command to its end, at most `deadline`; its exit status, or -1 if
// it did not end or a signal ended it. What it printed goes to `output`.
int RunToEnd(const std::string &path, const std::vector<std::string> &arguments,
             const std::vector<EnvironmentChange> &environment,
             std::chrono::milliseconds deadline = std::chrono::seconds(30),
             std::string *output = nullptr);

// The whole contents of a file; empty if it cannot be read.
std::string ReadWholeFile(const std::string &path);

#endif
