// SPDX-License-Identifier: MIT
#include "support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

std::string NewOutputFile()
{
    const char *dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir != nullptr ? dir : "/tmp") + "/corvellasyne-out-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd >= 0)
        close(fd);
    return std::string(name.data());
}

[[noreturn]] void ExecChild(const std::string &path, const std::vector<std::string> &arguments,
                            const std::vector<EnvironmentChange> &environment,
                            const std::string &outputPath, int keepOpenFd, bool captureErrors)
{
    // Ends the child with the test, even if the test dies without cleaning up.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    int out = open(outputPath.c_str(), O_WRONLY | O_TRUNC);
    if (out >= 0) {
        dup2(out, STDOUT_FILENO);
        if (captureErrors)
            dup2(out, STDERR_FILENO);
        close(out);
    }
    int in = open("/dev/null", O_RDONLY);
    if (in >= 0) {
        dup2(in, STDIN_FILENO);
        close(in);
    }
    if (keepOpenFd >= 0)
        fcntl(keepOpenFd, F_SETFD, 0);
    for (const EnvironmentChange &change : environment) {
        if (change.unset)
            unsetenv(change.name.c_str());
        else
            setenv(change.name.c_str(), change.value.c_str(), 1);
    }
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(path.c_str()));
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    execvp(path.c_str(), argv.data());
    _exit(127);
}

}  // namespace

ChildProcess::ChildProcess(const std::string &path, const std::vector<std::string> &arguments,
                           const std::vector<EnvironmentChange> &environment, int keepOpenFd,
                           bool captureErrors)
    : outputPath_(NewOutputFile())
{
    // Not in the initialiser list: the child needs the output file first.
    // cppcheck-suppress useInitializationList
    pid_ = fork();
    if (pid_ == 0)
        ExecChild(path, arguments, environment, outputPath_, keepOpenFd, captureErrors);
}

ChildProcess::~ChildProcess()
{
    Stop();
    unlink(outputPath_.c_str());
}

bool ChildProcess::Reap(bool block)
{
    if (ended_ || pid_ <= 0)
        return true;
    int status = 0;
    pid_t result = waitpid(pid_, &status, block ? 0 : WNOHANG);
    if (result != pid_)
        return false;
    ended_ = true;
    if (WIFEXITED(status))
        exitStatus_ = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        signal_ = WTERMSIG(status);
    return true;
}

bool ChildProcess::Running()
{
    return !Reap(false);
}

bool ChildProcess::WaitForExit(std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!Reap(false)) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void ChildProcess::Stop()
{
    if (pid_ <= 0 || Reap(false))
        return;
    kill(pid_, SIGTERM);
    if (!WaitForExit(std::chrono::seconds(5))) {
        kill(pid_, SIGKILL);
        Reap(true);
    }
}

std::string ChildProcess::Output() const
{
    return ReadWholeFile(outputPath_);
}

std::string ReadWholeFile(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}
