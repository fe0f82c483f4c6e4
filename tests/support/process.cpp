// SPDX-License-Identifier: MIT
#include "support/process.h"

#include "support/wait_until.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// How often WaitForExit looks: the close-delay tests time the end with it.
constexpr std::chrono::milliseconds kReapAgain(5);
// How long a child asked to end (SIGTERM) has before it is killed.
constexpr std::chrono::seconds kStopDeadline(5);

// A test run from a shell's `&` or under a runner that ignores or blocks
// signals would pass that on to every child: a blocked SIGTERM never reaches
// the program, and a server that ignores it outlives Stop()'s request. Each
// child starts as a program started from a terminal does.
void DefaultSignalDispositions()
{
    for (int signal = 1; signal < NSIG; ++signal)
        std::signal(signal, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

void Redirect(const std::string &path, int flags, int fd)
{
    int opened = open(path.c_str(), flags);
    if (opened >= 0) {
        dup2(opened, fd);
        close(opened);
    }
}

[[noreturn]] void ExecChild(const std::string &path, const std::vector<std::string> &arguments,
                            const std::vector<EnvironmentChange> &environment,
                            const ChildOptions &options, const std::string &outputPath,
                            const std::string &errorsPath)
{
    // Ends the child with the test, even if the test dies without cleaning up.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    DefaultSignalDispositions();
    Redirect(options.outputPath.empty() ? outputPath : options.outputPath, O_WRONLY | O_TRUNC,
             STDOUT_FILENO);
    if (options.errors == ChildErrors::JoinOutput)
        dup2(STDOUT_FILENO, STDERR_FILENO);
    if (options.errors == ChildErrors::OwnFile)
        Redirect(errorsPath, O_WRONLY | O_TRUNC, STDERR_FILENO);
    if (options.closeOutput)
        close(STDOUT_FILENO);
    int pipeEnds[2];
    if (options.outputToClosedPipe && pipe(pipeEnds) == 0) {
        close(pipeEnds[0]);
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[1]);
    }
    Redirect("/dev/null", O_RDONLY, STDIN_FILENO);
    if (options.keepOpenFd >= 0)
        fcntl(options.keepOpenFd, F_SETFD, 0);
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

// What Mesa writes on standard error where there is no GPU, whatever the
// program does: under Wayland, Mesa 26 (Debian forky) looks for a GPU's
// driver for EGL and for Vulkan before it settles on llvmpipe, and says so
// on each miss. They are the machine's, not the program's or SDL's: these
// lines alone are let through, each with the empty line Mesa's libEGL
// writes after some of them.
const char *const kMesaWithoutAGpu[] = {
    "libEGL warning: failed to get driver name for fd -1",
    "libEGL warning: MESA-LOADER: failed to retrieve device information",
    "MESA: error: ZINK: vkCreateInstance failed (VK_ERROR_INCOMPATIBLE_DRIVER)",
    "libEGL warning: egl: failed to create dri2 screen",
};

std::string WithoutMesaWithoutAGpu(const std::string &errors)
{
    std::istringstream lines(errors);
    std::string kept;
    std::string line;
    bool afterMesa = false;
    while (std::getline(lines, line)) {
        const bool mesa = std::find(std::begin(kMesaWithoutAGpu), std::end(kMesaWithoutAGpu),
                                    line) != std::end(kMesaWithoutAGpu);
        if (!mesa && !(afterMesa && line.empty()))
            kept += line + (lines.eof() ? "" : "\n");
        afterMesa = mesa;
    }
    return kept;
}

}  // namespace

ChildProcess::ChildProcess(const std::string &path, const std::vector<std::string> &arguments,
                           const std::vector<EnvironmentChange> &environment,
                           const ChildOptions &options)
{
    if (options.errors == ChildErrors::OwnFile)
        errors_.emplace("errors");
    Start(path, arguments, environment, options);
}

void ChildProcess::Start(const std::string &path, const std::vector<std::string> &arguments,
                         const std::vector<EnvironmentChange> &environment,
                         const ChildOptions &options)
{
    // The child needs its output files before it starts.
    pid_ = fork();
    if (pid_ == 0)
        ExecChild(path, arguments, environment, options, output_.Path(),
                  errors_ ? errors_->Path() : std::string());
}

ChildProcess::~ChildProcess()
{
    Stop();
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
    return static_cast<bool>(
        WaitUntil([this] { return Reap(false); }, deadline, "the child to end", kReapAgain));
}

void ChildProcess::Stop()
{
    if (pid_ <= 0 || Reap(false))
        return;
    kill(pid_, SIGTERM);
    // A child the test stopped (a stalled window manager) sees the request
    // only once it goes on.
    kill(pid_, SIGCONT);
    if (!WaitForExit(kStopDeadline)) {
        kill(pid_, SIGKILL);
        Reap(true);
    }
}

void ChildProcess::Kill()
{
    if (pid_ <= 0 || Reap(false))
        return;
    kill(pid_, SIGKILL);
    Reap(true);
}

std::string ChildProcess::Output() const
{
    return ReadWholeFile(output_.Path());
}

std::string ChildProcess::Errors() const
{
    return errors_ ? WithoutMesaWithoutAGpu(ReadWholeFile(errors_->Path())) : std::string();
}

bool Installed(const PackagedProgram &program)
{
    const auto executable = [](const std::string &file) {
        struct stat status {
        };
        return stat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
               access(file.c_str(), X_OK) == 0;
    };
    const std::string name = program.name;
    if (name.find('/') != std::string::npos)
        return executable(name);
    // As execvp reads PATH: folders split at ':', an empty one meaning the
    // current folder; without PATH, the C library's default.
    const char *path = std::getenv("PATH");
    const std::string folders = path != nullptr ? path : "/bin:/usr/bin";
    for (std::size_t start = 0;;) {
        const std::size_t end = folders.find(':', start);
        const std::string folder = folders.substr(start, end - start);
        if (executable((folder.empty() ? "." : folder) + "/" + name))
            return true;
        if (end == std::string::npos)
            return false;
        start = end + 1;
    }
}

std::string NotInstalled(const PackagedProgram &program)
{
    return std::string(program.name) + " is not installed (Debian package " + program.package + ")";
}

int RunToEnd(const std::string &path, const std::vector<std::string> &arguments,
             const std::vector<EnvironmentChange> &environment, std::chrono::milliseconds deadline,
             std::string *output)
{
    ChildProcess command(path, arguments, environment, ChildOptions(ChildErrors::JoinOutput));
    const bool ended = command.WaitForExit(deadline);
    if (output != nullptr)
        *output = command.Output();
    return ended ? command.ExitStatus() : -1;
}

std::string ReadWholeFile(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}
