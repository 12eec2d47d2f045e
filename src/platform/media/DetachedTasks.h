#pragma once
// Work the main thread must not wait for (shutting a player down, fetching a play list) runs on
// a detached thread; the program waits for the stragglers once, when it ends.
#include <functional>

namespace sorvel {

void StartDetachedTask(std::function<void()> task);
// True when no task is running any more; false when the timeout passed first.
bool WaitForDetachedTasks(int timeoutMs);

}  // namespace sorvel
