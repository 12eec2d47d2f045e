#pragma once
// Calls that must run on the main thread. A posted call is bound to its receiver's Lifetime and
// is dropped when the receiver is gone by the time it would run (a report sent to a freed
// window is lost). A blocking call made from a worker waits for the main thread, and returns
// false without running once shutdown has begun, so a worker never waits on a closing program.
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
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
    // Queues fn to run on the main thread while receiver is alive (an empty receiver never is).
    // Callable from any thread.
    virtual void Post(std::weak_ptr<const void> receiver, std::function<void()> fn) = 0;
    // Runs fn on the main thread and waits for it; on the main thread it runs at once.
    // Returns false (fn not run) once shutdown has begun. An exception fn throws reaches the
    // caller.
    virtual bool InvokeBlocking(std::function<void()> fn) = 0;
    virtual bool IsMainThread() const = 0;
    // From here on InvokeBlocking returns false at once, and waiting callers are released.
    virtual void BeginShutdown() = 0;
    virtual bool ShuttingDown() const = 0;
};

// The worker's side of InvokeBlocking, shared by the dispatchers: hands a call to the main
// thread and waits until it has run, or until shutdown releases the wait. A call that has not
// started by then never runs; one that has started is waited for (it may use the worker's data).
class BlockingGate : public std::enable_shared_from_this<BlockingGate> {
public:
    using Enqueue = std::function<void(std::weak_ptr<const void> keepAlive, std::function<void()>)>;
    // Returns true when fn ran (rethrowing what it threw), false when shutdown came first. Made on
    // the main thread (onMainThread), the call runs at once: waiting for it would never end.
    bool Invoke(std::function<void()> fn, bool onMainThread, const Enqueue& enqueue);
    void BeginShutdown();
    bool ShuttingDown() const;

private:
    struct Call;
    void Run(Call& call);

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool shuttingDown_ = false;
};

// What every dispatcher shares: the thread that made it is the main thread, and a worker's
// blocking call goes through Post and waits at the gate. Subclasses say how Post queues.
class MainThreadDispatcher : public IDispatcher {
public:
    // Begins shutdown: a worker still waiting for a call that will now never run is released.
    ~MainThreadDispatcher() override;
    bool InvokeBlocking(std::function<void()> fn) override;
    bool IsMainThread() const override;
    void BeginShutdown() override;
    bool ShuttingDown() const override;

protected:
    MainThreadDispatcher();

private:
    std::thread::id mainThread_;
    std::shared_ptr<BlockingGate> gate_;
};

// A queue that tests run by hand: Post queues, RunPending runs what is queued on the calling
// thread, which counts as the main thread (the thread that made the object). A worker's
// InvokeBlocking waits until the test thread runs the queue or begins shutdown.
class ManualDispatcher final : public MainThreadDispatcher {
public:
    void Post(std::weak_ptr<const void> receiver, std::function<void()> fn) override;
    // Runs queued calls, including calls they post, until the queue is empty; returns how many ran.
    int RunPending();
    size_t PendingCount() const;

private:
    mutable std::mutex mutex_;
    std::deque<std::pair<std::weak_ptr<const void>, std::function<void()>>> queue_;
};

}  // namespace sorvel
