#pragma once
// TThreadsManager: the owner of the running update jobs. Windows ask it for a job of a kind; it
// starts the job, lists it until it ends and passes its reports on to OnUpdate. All of it runs on
// the main thread.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "network/UpdateThreadUnit.h"
#include "platform/Dispatch.h"

namespace sorvel {

class TThreadsManager {
public:
    explicit TThreadsManager(IDispatcher& dispatcher, TUpdateHooks hooks = DefaultUpdateHooks());
    // Shutdown, then lets go of the jobs that did not end in time (they end and free themselves).
    ~TThreadsManager();
    TThreadsManager(const TThreadsManager&) = delete;
    TThreadsManager& operator=(const TThreadsManager&) = delete;

    // Starts a job of the kind; returns its index in the list.
    int StartJob(uint8_t mode, bool force);
    // The station-data package job, forced, for a package address or a full local file name.
    void StartJobWithText(const std::string& source);
    // Asks every listed job to stop; does not wait.
    void StopAll();
    // The end of a job (posted by the job as it ends): it leaves the list.
    void ThreadDone(const TBaseThread* sender);
    // Closing: no more reports reach OnUpdate, every job is stopped, the dispatcher is closed so no
    // job waits for the main thread, and the jobs are joined for at most limit.
    void Shutdown(std::chrono::milliseconds limit = std::chrono::seconds(3));

    // The reports of every job; empty: they are dropped.
    TUpdateEvent OnUpdate;

    const std::vector<std::shared_ptr<TUpdateThread>>& Threads() const { return threads_; }

private:
    std::shared_ptr<TUpdateThread> NewJob(uint8_t mode, bool force);
    int Start(std::shared_ptr<TUpdateThread> job);

    std::shared_ptr<TUpdateContext> context_;
    std::vector<std::shared_ptr<TUpdateThread>> threads_;
    bool shutDown_ = false;
    Lifetime lifetime_;  // last: calls posted to the manager are dropped once it goes
};

// The process-wide manager: made by the program at start with its dispatcher, freed at the end
// while that dispatcher still exists (freeing it closes the dispatcher, see Shutdown).
TThreadsManager* ThreadsManager();
TThreadsManager& CreateThreadsManager(IDispatcher& dispatcher,
                                      TUpdateHooks hooks = DefaultUpdateHooks());
void FreeThreadsManager();

}  // namespace sorvel
