// SPDX-License-Identifier: MIT
#include "support/desktop_process.h"

#include <utility>

// Runs one child process for a derived desktop, with an optional folder made here, before Start
// launches the process. The derived class calls Start, waits, then records the result through
// SetReady, which WhyNotReady turns into a message. Until Start has run, process_ is null, and
// Output, Pid and Kill each allow for that.
DesktopProcess::DesktopProcess(std::string name, const char *folderStem) : name_(std::move(name))
{
    if (folderStem != nullptr)
        folder_.emplace(folderStem, TemporaryPath::Kind::Folder);
}

// The process goes first, stopped (ChildProcess), then its folder.
DesktopProcess::~DesktopProcess() = default;

std::string DesktopProcess::WhyNotReady() const
{
    if (ready_)
        return "";
    return name_ + " did not start" + (whyNotReady_.empty() ? "" : " (" + whyNotReady_ + ")") +
           ":\n" + Output();
}

std::string DesktopProcess::Output() const
{
    return process_ != nullptr ? process_->Output() : std::string();
}

pid_t DesktopProcess::Pid() const
{
    return process_ != nullptr ? process_->Pid() : -1;
}

void DesktopProcess::Kill()
{
    if (process_ != nullptr)
        process_->Kill();
}

const std::string &DesktopProcess::Folder() const
{
    // Gives the returned reference a string that outlives the call when there is no folder.
    static const std::string none;
    return folder_ ? folder_->Path() : none;
}

void DesktopProcess::Start(const std::string &program, const std::vector<std::string> &arguments,
                           const std::vector<EnvironmentChange> &environment)
{
    process_ = std::make_unique<ChildProcess>(program, arguments, environment,
                                              ChildOptions(ChildErrors::JoinOutput));
}
