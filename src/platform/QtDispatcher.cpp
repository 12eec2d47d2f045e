/*
 * Queues calls on an object owned by the dispatcher, so that destroying the object also discards
 * the calls still waiting for it.
 */
#include "platform/QtDispatcher.h"

#include <QMetaObject>

namespace sorvel {

QtDispatcher::QtDispatcher() : context_(std::make_unique<QObject>()) {}

QtDispatcher::~QtDispatcher()
{
    BeginShutdown();
}

void QtDispatcher::Post(std::weak_ptr<const void> receiver, std::function<void()> fn)
{
    QMetaObject::invokeMethod(
        context_.get(),
        [receiver = std::move(receiver), fn = std::move(fn)] {
            // The lock keeps the receiver alive while fn runs; if it is already gone, the call is
            // skipped.
            if (auto alive = receiver.lock()) fn();
        },
        Qt::QueuedConnection);
}

}  // namespace sorvel
