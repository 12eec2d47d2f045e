#include "foundation/BaseThreadUnit.h"

namespace sorvel {

TBaseThread::~TBaseThread()
{
    Terminate();
    std::lock_guard join(joinMutex_);
    if (!thread_.joinable()) return;
    // A job that frees itself from its own termination event cannot wait for itself.
    if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach();
    else
        thread_.join();
}

void TBaseThread::Resume()
{
    std::lock_guard lock(startMutex_);
    if (started_) return;
    started_ = true;
    // The thread waits until its handle is stored: a body that ends at once may free this
    // object from its termination event, which must find the handle to let it go.
    thread_ = std::thread([this] {
        {
            std::lock_guard stored(startMutex_);
        }
        Run();
    });
}

void TBaseThread::WaitFor()
{
    std::lock_guard join(joinMutex_);
    {
        std::lock_guard lock(startMutex_);
        if (!started_) return;
    }
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void TBaseThread::Run()
{
    try {
        // Stopped before it started (Stop wakes the thread so that it ends): the work is not
        // wanted any more.
        if (!Terminated()) Execute();
    } catch (...) {
        fatal_ = std::current_exception();
    }
    finished_ = true;
    // Last: the event may free this object (a job that frees itself), so it runs from a copy
    // that outlives the member.
    if (const auto onTerminate = OnTerminate) {
        try {
            onTerminate(*this);
        } catch (...) {
        }
    }
}

void TBaseThread::Stop()
{
    Terminate();
    Wake(true);
}

void TBaseThread::Pause()
{
    if (!Terminated()) FPauseRequested = true;
}

void TBaseThread::Wake(bool force)
{
    if (force || FAlwaysSignal) FSignaled = true;
    FPauseRequested = false;
    Resume();
}

}  // namespace sorvel
