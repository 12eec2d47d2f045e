/*
 * Keeps running update jobs alive, passes their reports on and ends them in an orderly way. Each
 * job holds a reference to itself while it runs and the list holds another, so a job that outlasts
 * Shutdown can still finish. Workers never touch the list: the end of a job is posted to the main
 * thread, where ThreadDone drops it. Reports and posted calls go through the shared context, which
 * outlives the manager if a job still needs it.
 */
#include "network/ThreadsManagerU.h"

#include <algorithm>
#include <thread>

namespace sorvel {

TThreadsManager::TThreadsManager(IDispatcher& dispatcher, TUpdateHooks hooks)
    : context_(std::make_shared<TUpdateContext>(dispatcher, std::move(hooks)))
{
    context_->Receiver = lifetime_.Token();
}

TThreadsManager::~TThreadsManager()
{
    Shutdown();
}

std::shared_ptr<TUpdateThread> TThreadsManager::NewJob(uint8_t mode, bool force)
{
    auto job = std::make_shared<TUpdateThread>(mode, context_);
    job->Force = force;
    job->OnUpdate = [this](TUpdateThread* sender, uint8_t m, uint8_t s, const TUpdateFileRec& i) {
        if (OnUpdate) OnUpdate(sender, m, s, i);
    };
    // The context is captured by value because a late job may end after the manager is gone; the
    // manager's pointer is used only inside the posted call, which is dropped with Receiver.
    job->OnTerminate = [this, context = context_](TBaseThread& thread) {
        // The job's own reference goes when this returns; the list's goes in ThreadDone.
        const auto self = static_cast<TUpdateThread&>(thread).TakeKeepAlive();
        context->PostToMain([this, sender = &thread] { ThreadDone(sender); });
    };
    return job;
}

int TThreadsManager::Start(std::shared_ptr<TUpdateThread> job)
{
    if (shutDown_) return -1;
    // Must come before Resume: a short job could end at once, and OnTerminate takes this reference
    // back.
    job->KeepAliveUntilDone(job);
    job->Resume();
    threads_.push_back(std::move(job));
    // The index holds only until an earlier job leaves: when job 0 of three ends, job 2 becomes
    // job 1.
    return static_cast<int>(threads_.size()) - 1;
}

int TThreadsManager::StartJob(uint8_t mode, bool force)
{
    return Start(NewJob(mode, force));
}

void TThreadsManager::StartJobWithText(const std::string& source)
{
    auto job = NewJob(umDataPackage, true);
    job->BaseUrl = source;
    Start(std::move(job));
}

void TThreadsManager::StopAll()
{
    for (const auto& job : threads_) job->Stop();
}

void TThreadsManager::ThreadDone(const TBaseThread* sender)
{
    const auto it = std::find_if(threads_.begin(), threads_.end(),
                                 [&](const auto& job) { return job.get() == sender; });
    if (it != threads_.end()) threads_.erase(it);
}

void TThreadsManager::Shutdown(std::chrono::milliseconds limit)
{
    if (shutDown_) return;
    shutDown_ = true;
    OnUpdate = nullptr;
    context_->Closing = true;
    StopAll();
    // A worker waiting in RunOnMain holds the context's shared lock, so the stop and this call
    // must precede Detach, which needs that lock alone.
    context_->Dispatcher.BeginShutdown();
    // One deadline for all jobs together, not one for each.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (const auto& job : threads_) {
        while (!job->Finished() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (job->Finished()) job->WaitFor();
    }
    threads_.clear();
    context_->Detach();
}

namespace {
std::unique_ptr<TThreadsManager> theManager;
}

TThreadsManager* ThreadsManager()
{
    return theManager.get();
}

TThreadsManager& CreateThreadsManager(IDispatcher& dispatcher, TUpdateHooks hooks)
{
    // A second call returns the existing manager and ignores both arguments.
    if (!theManager) theManager = std::make_unique<TThreadsManager>(dispatcher, std::move(hooks));
    return *theManager;
}

void FreeThreadsManager()
{
    theManager.reset();
}

}  // namespace sorvel
