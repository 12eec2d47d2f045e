/*
 * Turns SIGTERM and SIGINT into a callback run from the Qt event loop. The signal handler just
 * writes a byte to a pipe, and a notifier on the read end calls back. The pipe is shared by the
 * whole process and opened once.
 */
#include "app/ExitSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <cerrno>

namespace sorvel {

namespace {

int pipeFds[2] = {-1, -1};

extern "C" void OnExitSignal(int)
{
    // The interrupted code may be about to read errno, which write can change.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] auto n = ::write(pipeFds[1], &byte, 1);
    errno = saved;
}

}  // namespace

void InstallExitSignals()
{
    if (pipeFds[0] >= 0 || ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction sa = {};
    sa.sa_handler = OnExitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

ExitSignals::ExitSignals(std::function<void()> onExit, QObject* parent)
    : QObject(parent), onExit_(std::move(onExit))
{
    InstallExitSignals();
    if (pipeFds[0] < 0) return;
    // A byte already waiting (a request before this) makes the pipe readable at once.
    notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char buf[16];
        // Empties the pipe, so several waiting signals lead to one callback.
        while (::read(pipeFds[0], buf, sizeof buf) > 0) {
        }
        if (onExit_) onExit_();
    });
}

ExitSignals::~ExitSignals()
{
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    if (notifier_) notifier_->setEnabled(false);  // a child: Qt frees it after this
    for (int& fd : pipeFds) {
        if (fd >= 0) ::close(fd);
        // Back to -1, so a later install opens a new pipe.
        fd = -1;
    }
}

}  // namespace sorvel
