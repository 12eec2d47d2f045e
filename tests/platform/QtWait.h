#pragma once
// Runs the Qt event loop until done() holds or the deadline passes.
#include <QCoreApplication>
#include <QDeadlineTimer>

namespace sorvel::testing {

template <typename Done>
bool ProcessEventsUntil(Done done, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

}  // namespace sorvel::testing
