#pragma once
// Calls that must run on the main thread. A posted call is bound to its receiver's Lifetime and
// is dropped when the receiver is gone by the time it would run (a report sent to a freed
// window is lost). A blocking call made from a worker waits for the main thread, and returns
// false without running once shutdown has begun, so a worker never waits on a closing program.
#include <functional>
#include <memory>
#include <mutex>
#include <deque>
#include <thread>

namespace sorvel {

// Owned by a receiver; posted calls bound to it run only while it lives. Destroy it first
// thing in the receiver's destructor (declare it as the last member).
class Lifetime {
public:
    Lifetime() : alive_(std::make_shared<char>(0)) {}
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;
    std::weak_ptr<const void> Token() const { return alive_; }

private:
    std::shared_ptr<char> alive_;
};

class IDispatcher {
public:
    virtual ~IDispatcher() = default;
    // Queues fn to run on the main thread while receiver is alive. Callable from any thread.
    virtual void Post(std::weak_ptr<const void> receiver, std::function<void()> fn) = 0;
    // Runs fn on the main thread and waits for it; on the main thread it runs at once.
    // Returns false (fn not run) once shutdown has begun.
    virtual bool InvokeBlocking(std::function<void()> fn) = 0;
    virtual bool IsMainThread() const = 0;
    // From here on InvokeBlocking returns false at once, and waiting callers are released.
    virtual void BeginShutdown() = 0;
    virtual bool ShuttingDown() const = 0;
};

// A queue that tests run by hand: Post queues, RunPending runs what is queued on the calling
// thread, which counts as the main thread (the thread that made the object).
class ManualDispatcher final : public IDispatcher {
public:
    ManualDispatcher();
    void Post(std::weak_ptr<const void> receiver, std::function<void()> fn) override;
    bool InvokeBlocking(std::function<void()> fn) override;
    bool IsMainThread() const override;
    void BeginShutdown() override;
    bool ShuttingDown() const override;
    // Runs queued calls, including calls they post, until the queue is empty; returns how many ran.
    int RunPending();
    size_t PendingCount() const;

private:
    mutable std::mutex mutex_;
    std::deque<std::pair<std::weak_ptr<const void>, std::function<void()>>> queue_;
    std::thread::id mainThread_;
    bool shuttingDown_ = false;
};

}  // namespace sorvel
