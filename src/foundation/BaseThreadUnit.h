#pragma once
// The base of the background jobs: a thread made suspended, started by Resume (or Wake), with
// the stop, pause and wake requests the jobs override.
#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace sorvel {

class TBaseThread {
public:
    TBaseThread() = default;
    TBaseThread(const TBaseThread&) = delete;
    TBaseThread& operator=(const TBaseThread&) = delete;
    // Asks the thread to terminate and waits for it. A derived class whose Execute uses its own
    // members must call Stop and WaitFor in its own destructor, before those members go.
    virtual ~TBaseThread();

    // Starts the thread the first time; later calls do nothing.
    void Resume();
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }
    bool Finished() const { return finished_; }
    // Waits until the thread has ended, its termination event included (at once when it never
    // started, or when called from the thread itself).
    void WaitFor();
    // An exception that escaped Execute, kept as the thread ends.
    std::exception_ptr FatalException() const { return fatal_; }

    // Runs on the worker thread after Execute has returned, as its last step; whoever needs it on
    // the main thread posts it there. It may free the thread object. Set it before Resume.
    std::function<void(TBaseThread&)> OnTerminate;

    // Requests termination and wakes the thread. A thread stopped before it started ends
    // without running Execute (its termination event still runs).
    virtual void Stop();
    // Asks the thread to pause unless it is terminating.
    virtual void Pause();
    // Clears a pause request, marks the thread signalled when forced (or always signalled) and
    // resumes it.
    virtual void Wake(bool force);

    bool Signaled() const { return FSignaled; }
    bool PauseRequested() const { return FPauseRequested; }

protected:
    virtual void Execute() = 0;

    std::atomic<bool> FAlwaysSignal{false};
    std::atomic<bool> FSignaled{false};
    std::atomic<bool> FPauseRequested{false};

private:
    void Run();

    std::mutex startMutex_;
    std::mutex joinMutex_;
    bool started_ = false;
    std::thread thread_;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    std::exception_ptr fatal_;
};

}  // namespace sorvel
