#include "platform/QtDispatcher.h"

#include <QMetaObject>

namespace sorvel {

QtDispatcher::QtDispatcher()
    : context_(std::make_unique<QObject>()),
      mainThread_(std::this_thread::get_id()),
      gate_(std::make_shared<BlockingGate>())
{
}

QtDispatcher::~QtDispatcher()
{
    gate_->BeginShutdown();
}

void QtDispatcher::Post(std::weak_ptr<const void> receiver, std::function<void()> fn)
{
    QMetaObject::invokeMethod(
        context_.get(),
        [receiver = std::move(receiver), fn = std::move(fn)] {
            if (auto alive = receiver.lock()) fn();
        },
        Qt::QueuedConnection);
}

bool QtDispatcher::InvokeBlocking(std::function<void()> fn)
{
    if (gate_->ShuttingDown()) return false;
    if (IsMainThread()) {
        fn();
        return true;
    }
    return gate_->Invoke(std::move(fn), [this](std::weak_ptr<const void> keepAlive, auto task) {
        Post(std::move(keepAlive), std::move(task));
    });
}

bool QtDispatcher::IsMainThread() const
{
    return std::this_thread::get_id() == mainThread_;
}

void QtDispatcher::BeginShutdown()
{
    gate_->BeginShutdown();
}

bool QtDispatcher::ShuttingDown() const
{
    return gate_->ShuttingDown();
}

}  // namespace sorvel
