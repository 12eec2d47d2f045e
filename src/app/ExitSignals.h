#pragma once
// The desktop ends a session with SIGTERM (a terminal with SIGINT): both become the program's
// Exit command, so everything is saved as on a normal close. The handler only writes a byte to a
// pipe; the main loop reads it and runs the command. The handler is in place from the start of a
// player on, before its stream opens: a request that comes before the windows exist waits in the
// pipe for them.
#include <QObject>

#include <functional>

class QSocketNotifier;

namespace sorvel {

// Installs the handlers for SIGTERM and SIGINT, once; call before any other thread starts.
void InstallExitSignals();

class ExitSignals : public QObject {
    Q_OBJECT
public:
    // One per process: the handlers (installed here unless they are), their requests so far and
    // from now on running onExit on the main loop.
    explicit ExitSignals(std::function<void()> onExit, QObject* parent = nullptr);
    // The default actions again.
    ~ExitSignals() override;

private:
    std::function<void()> onExit_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace sorvel
