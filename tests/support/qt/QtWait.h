#pragma once
// Runs the Qt event loop until done() holds or the deadline passes.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace sorvel::test {

// Short nested loops rather than processEvents(): the thread sleeps while nothing happens, and
// objects given to deleteLater() are freed as they would be in the program.
inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

}  // namespace sorvel::test
