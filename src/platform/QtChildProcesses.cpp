#include "platform/QtChildProcesses.h"

#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace sorvel {

namespace {

// The C library's header of these calls declares them without C linkage; the system calls are
// made directly.
int OpenPidFd(int pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

void SignalPidFd(int pidfd, int signal)
{
    ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0);
}

}  // namespace

QtChildProcesses::QtChildProcesses(QObject* parent) : QObject(parent)
{
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        if (auto onTime = std::move(onTime_)) onTime();
    });
}

QtChildProcesses::~QtChildProcesses()
{
    // A child still running is left to itself; it is reaped by whoever adopts it.
    for (auto& [pid, child] : children_) {
        child.notifier.reset();
        ::close(child.pidfd);
    }
}

int QtChildProcesses::Start(const std::string& file, const std::vector<std::string>& args,
                            const std::vector<std::string>& env, std::function<void(int)> onEnd,
                            std::string& error)
{
    const int pid = StartDetachedProcess(file, args, env, error);
    if (!pid) return 0;
    // The child cannot be reaped before this: only Ended waits for it.
    const int pidfd = OpenPidFd(pid);
    if (pidfd < 0) {
        error = "cannot watch the process";
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return 0;
    }
    TChild& child = children_[pid];
    child.pidfd = pidfd;
    child.onEnd = std::move(onEnd);
    child.notifier = std::make_unique<QSocketNotifier>(pidfd, QSocketNotifier::Read);
    connect(child.notifier.get(), &QSocketNotifier::activated, this, [this, pid] { Ended(pid); });
    return pid;
}

void QtChildProcesses::Ended(int pid)
{
    const auto it = children_.find(pid);
    if (it == children_.end()) return;
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) != pid) return;
    auto onEnd = std::move(it->second.onEnd);
    it->second.notifier->setEnabled(false);
    // The notifier goes once this call has returned to the event loop.
    it->second.notifier.release()->deleteLater();
    ::close(it->second.pidfd);
    children_.erase(it);
    if (onEnd) onEnd(status);
}

void QtChildProcesses::Kill(int pid)
{
    const auto it = children_.find(pid);
    if (it != children_.end()) SignalPidFd(it->second.pidfd, SIGKILL);
}

void QtChildProcesses::SetDeadline(int ms, std::function<void()> onTime)
{
    onTime_ = std::move(onTime);
    deadline_.start(ms);
}

void QtChildProcesses::CancelDeadline()
{
    deadline_.stop();
    onTime_ = nullptr;
}

}  // namespace sorvel
