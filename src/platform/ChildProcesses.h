#pragma once
// Starting another program as a process of its own, and hearing when it ends.
#include <functional>
#include <string>
#include <vector>

namespace sorvel {

// Starts file with args and the environment of this process plus env ("NAME=value", replacing a
// variable of the same name), in a session of its own and with no descriptor of ours inherited;
// does not wait for it. Its process id, or 0 with error set (and logged by the caller).
int StartDetachedProcess(const std::string& file, const std::vector<std::string>& args,
                         const std::vector<std::string>& env, std::string& error);

// Processes started and watched on the main thread, and one time limit; every call back comes
// on the main thread.
class IChildProcesses {
public:
    virtual ~IChildProcesses() = default;
    // As StartDetachedProcess; onEnd(wait status) runs once the process has ended.
    virtual int Start(const std::string& file, const std::vector<std::string>& args,
                      const std::vector<std::string>& env, std::function<void(int)> onEnd,
                      std::string& error) = 0;
    // Ends a process started here at once (SIGKILL); its onEnd follows.
    virtual void Kill(int pid) = 0;
    // onTime runs once, ms from now, unless cancelled; a later call replaces an earlier one.
    virtual void SetDeadline(int ms, std::function<void()> onTime) = 0;
    virtual void CancelDeadline() = 0;
};

}  // namespace sorvel
