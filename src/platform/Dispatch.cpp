/*
 * Carries calls from worker threads to the main thread and holds the worker until its call has run
 * or shutdown releases it. A blocking call becomes a shared record whose state changes under the
 * gate's mutex, the same one that guards the shutdown flag, so starting and giving up cannot both
 * win. MainThreadDispatcher hands the record to Post, which a subclass supplies; ManualDispatcher
 * queues under a mutex of its own and runs the queue when told to.
 */
#include "platform/Dispatch.h"

namespace sorvel {

struct BlockingGate::Call {
    enum class State { Pending, Running, Done, Abandoned };
    std::function<void()> fn;
    State state = State::Pending;
    std::exception_ptr error;
};

bool BlockingGate::Invoke(std::function<void()> fn, bool onMainThread, const Enqueue& enqueue)
{
    if (ShuttingDown()) return false;
    if (onMainThread) {
        fn();
        return true;
    }
    const auto self = shared_from_this();  // the gate outlives this wait, whatever its owner does
    auto call = std::make_shared<Call>();
    call->fn = std::move(fn);
    // The task owns the call, so the call is alive for exactly as long as the task is queued.
    enqueue(call, [self, call] { self->Run(*call); });

    std::unique_lock<std::mutex> lock(mutex_);
    // A call that is Running keeps the worker here even after shutdown begins, because fn may
    // refer to data on the worker's stack.
    cv_.wait(lock, [&] {
        return call->state == Call::State::Done ||
               (call->state == Call::State::Pending && shuttingDown_);
    });
    // Marked under the lock that Run takes, so a task still queued finds Abandoned and returns
    // without calling fn.
    if (call->state != Call::State::Done) {
        call->state = Call::State::Abandoned;
        return false;
    }
    lock.unlock();
    if (call->error) std::rethrow_exception(call->error);
    return true;
}

void BlockingGate::Run(Call& call)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (call.state != Call::State::Pending) return;
        call.state = Call::State::Running;
    }
    try {
        call.fn();
    } catch (...) {
        // Kept for the waiting worker to rethrow; it must be stored before Done is set, since the
        // worker reads it once it sees Done.
        call.error = std::current_exception();
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        call.state = Call::State::Done;
    }
    cv_.notify_all();
}

void BlockingGate::BeginShutdown()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        shuttingDown_ = true;
    }
    cv_.notify_all();
}

bool BlockingGate::ShuttingDown() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return shuttingDown_;
}

MainThreadDispatcher::MainThreadDispatcher()
    : mainThread_(std::this_thread::get_id()), gate_(std::make_shared<BlockingGate>())
{
}

MainThreadDispatcher::~MainThreadDispatcher()
{
    gate_->BeginShutdown();
}

bool MainThreadDispatcher::InvokeBlocking(std::function<void()> fn)
{
    return gate_->Invoke(std::move(fn), IsMainThread(),
                         [this](std::weak_ptr<const void> keepAlive, auto task) {
                             Post(std::move(keepAlive), std::move(task));
                         });
}

bool MainThreadDispatcher::IsMainThread() const
{
    return std::this_thread::get_id() == mainThread_;
}

void MainThreadDispatcher::BeginShutdown()
{
    gate_->BeginShutdown();
}

bool MainThreadDispatcher::ShuttingDown() const
{
    return gate_->ShuttingDown();
}

void ManualDispatcher::Post(std::weak_ptr<const void> receiver, std::function<void()> fn)
{
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.emplace_back(std::move(receiver), std::move(fn));
}

int ManualDispatcher::RunPending()
{
    int ran = 0;
    for (;;) {
        std::weak_ptr<const void> receiver;
        std::function<void()> fn;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (queue_.empty()) return ran;
            receiver = std::move(queue_.front().first);
            // Taken off the queue under the lock but run after it is released, so fn can call Post
            // without deadlocking.
            fn = std::move(queue_.front().second);
            queue_.pop_front();
        }
        if (auto alive = receiver.lock()) {
            fn();
            ++ran;
        }
    }
}

size_t ManualDispatcher::PendingCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

}  // namespace sorvel
