#pragma once
// Child processes on the event loop: each is watched through a process file descriptor, so its
// end is noticed at once (and the child reaped); the time limit is a timer.
#include <QObject>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

#include "platform/ChildProcesses.h"

class QSocketNotifier;

namespace sorvel {

class QtChildProcesses final : public QObject, public IChildProcesses {
public:
    explicit QtChildProcesses(QObject* parent = nullptr);
    ~QtChildProcesses() override;

    int Start(const std::string& file, const std::vector<std::string>& args,
              const std::vector<std::string>& env, std::function<void(int)> onEnd,
              std::string& error) override;
    void Kill(int pid) override;
    void SetDeadline(int ms, std::function<void()> onTime) override;
    void CancelDeadline() override;

private:
    struct TChild {
        int pidfd = -1;
        std::unique_ptr<QSocketNotifier> notifier;
        std::function<void(int)> onEnd;
    };
    void Ended(int pid);

    std::map<int, TChild> children_;
    QTimer deadline_;
    std::function<void()> onTime_;
};

}  // namespace sorvel
