#pragma once
// The program's dispatcher: posted calls become queued events on the Qt main thread.
#include "platform/Dispatch.h"

#include <QObject>
#include <atomic>

namespace sorvel {

class QtDispatcher final : public IDispatcher {
public:
    QtDispatcher();  // make it on the main thread, after the QApplication
    ~QtDispatcher() override;
    void Post(std::weak_ptr<const void> receiver, std::function<void()> fn) override;
    bool InvokeBlocking(std::function<void()> fn) override;
    bool IsMainThread() const override;
    void BeginShutdown() override;
    bool ShuttingDown() const override;

private:
    QObject* context_;  // owned; lives on the main thread
    std::atomic<bool> shuttingDown_{false};
};

}  // namespace sorvel
