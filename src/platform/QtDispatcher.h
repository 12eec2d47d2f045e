#pragma once
// The program's dispatcher: posted calls become queued events on the Qt main thread.
#include "platform/Dispatch.h"

#include <QObject>
#include <memory>

namespace sorvel {

class QtDispatcher final : public MainThreadDispatcher {
public:
    QtDispatcher();  // make it on the main thread, after the QApplication
    // Begins shutdown (releasing waiting workers); calls still queued are dropped.
    ~QtDispatcher() override;
    void Post(std::weak_ptr<const void> receiver, std::function<void()> fn) override;

private:
    std::unique_ptr<QObject> context_;  // lives on the main thread; queued calls target it
};

}  // namespace sorvel
