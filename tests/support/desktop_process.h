// SPDX-License-Identifier: MIT
// What every desktop of the tests' own is besides its job (window_manager.h,
// picom.h, weston.h, sway.h): a process the test starts, with a folder
// of its own if it needs one; whether it got ready; and all it printed, for
// the failure message when it did not.
#ifndef CORVELLASYNE_TESTS_DESKTOP_PROCESS_H
#define CORVELLASYNE_TESTS_DESKTOP_PROCESS_H

#include "support/deadlines.h"
#include "support/process.h"
#include "support/temporary_path.h"
#include "support/wait_until.h"

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class DesktopProcess
{
public:
    DesktopProcess(const DesktopProcess &) = delete;
    DesktopProcess &operator=(const DesktopProcess &) = delete;

    // Why it cannot run here at all (sway: no user to run it as); empty
    // if it can. A test skips where this says something.
    const std::string &CannotRun() const { return cannotRun_; }
    // True once it does its job, as each desktop's constructor awaits it.
    bool Ready() const { return ready_; }
    // Its name, as a failure message gives it: "weston".
    const std::string &Name() const { return name_; }
    // For a failure message: "weston did not start:" and all it printed;
    // empty once it is ready.
    std::string WhyNotReady() const;
    // All it printed, standard error among it; empty if it never started.
    std::string Output() const;
    // Its process; -1 if it never started.
    pid_t Pid() const;
    // Ends it at once (SIGKILL), as a crash would: its clients lose it.
    void Kill();

protected:
    // `name` for the failure message. With a `folderStem`, a folder only
    // its user may enter (its configuration, its runtime folder), made
    // before it starts and removed once it has ended.
    explicit DesktopProcess(std::string name, const char *folderStem = nullptr);
    ~DesktopProcess();

    // That folder; empty without one or if it could not be made.
    const std::string &Folder() const;
    void SetCannotRun(const std::string &why) { cannotRun_ = why; }
    // Starts it, its standard error joined to its output.
    void Start(const std::string &program, const std::vector<std::string> &arguments,
               const std::vector<EnvironmentChange> &environment);
    // Waits until `ready()` holds, the process has ended or the server's
    // deadline has passed; whether it held. `what` names what it awaits.
    template <typename Condition> bool HoldsWhileRunning(Condition ready, const std::string &what);
    // What the constructor found, once it has awaited all its desktop
    // needs; `why`, if it is not ready for a reason of the test's own.
    void SetReady(bool ready, const std::string &why = "")
    {
        ready_ = ready;
        whyNotReady_ = why;
    }

private:
    std::string name_;
    // Declared before the process, so removed after it has ended.
    std::optional<TemporaryPath> folder_;
    std::unique_ptr<ChildProcess> process_;
    std::string cannotRun_;
    std::string whyNotReady_;
    bool ready_ = false;
};

template <typename Condition>
bool DesktopProcess::HoldsWhileRunning(Condition ready, const std::string &what)
{
    if (process_ == nullptr)
        return false;
    return static_cast<bool>(WaitWhile(
        name_, [this] { return process_->Running(); }, ready, kServerDeadline, what));
}

#endif
