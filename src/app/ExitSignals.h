#pragma once
// The desktop ends a session with SIGTERM (a terminal with SIGINT): both become the program's
// Exit command, so everything is saved as on a normal close. The handler only writes a byte to a
// pipe; the main loop reads it and runs the command.
#include <QObject>

#include <functional>

class QSocketNotifier;

namespace sorvel {

class ExitSignals : public QObject {
    Q_OBJECT
public:
    // One per process: installs the handlers for SIGTERM and SIGINT.
    explicit ExitSignals(std::function<void()> onExit, QObject* parent = nullptr);
    ~ExitSignals() override;

private:
    std::function<void()> onExit_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace sorvel
