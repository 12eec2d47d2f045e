#include "platform/media/DetachedTasks.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace sorvel {
namespace {

struct Running {
    std::mutex mutex;
    std::condition_variable done;
    int count = 0;
};

Running& TheRunning()
{
    // Never destroyed: a task may still finish while static objects are being torn down.
    static Running* running = new Running;
    return *running;
}

}  // namespace

void StartDetachedTask(std::function<void()> task)
{
    Running& running = TheRunning();
    {
        std::lock_guard lock(running.mutex);
        ++running.count;
    }
    std::thread([task = std::move(task), &running] {
        try {
            task();
        } catch (...) {
            // a detached task has nobody to report to
        }
        std::lock_guard lock(running.mutex);
        --running.count;
        running.done.notify_all();
    }).detach();
}

bool WaitForDetachedTasks(int timeoutMs)
{
    Running& running = TheRunning();
    std::unique_lock lock(running.mutex);
    return running.done.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [&] { return running.count == 0; });
}

}  // namespace sorvel
