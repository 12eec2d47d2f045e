#pragma once
// Crash tests: a forked child runs a loop of writes and is killed with SIGKILL part-way through
// one, as a user's crash or power-off would stop the program.
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

namespace sorvel::test {

// What the child had reached: step k began when Started() became k and ended when Done() did.
struct ChildProgress {
    std::atomic<int64_t> started{0};
    std::atomic<int64_t> done{0};
};

struct KillResult {
    int64_t started = -1;
    int64_t done = -1;
    bool killed = false;  // false when the child finished (or failed) before the kill
};

// Forks a child that runs body(progress) and then exits; once the child has begun its first
// step, waits `delay` and kills it. The wait for the first step polls, the child having no other
// way to tell; the delay is the seeded moment of the crash.
inline KillResult RunAndKill(const std::function<void(ChildProgress&)>& body,
                             std::chrono::microseconds delay,
                             std::chrono::seconds deadline = std::chrono::seconds(20))
{
    void* mem = ::mmap(nullptr, sizeof(ChildProgress), PROT_READ | PROT_WRITE,
                       MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED) return {};
    auto* progress = new (mem) ChildProgress;
    KillResult result;
    const pid_t pid = ::fork();
    if (pid == 0) {
        body(*progress);
        ::_exit(0);
    }
    if (pid > 0) {
        const auto until = std::chrono::steady_clock::now() + deadline;
        while (progress->started.load() == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        if (progress->started.load() > 0) std::this_thread::sleep_for(delay);
        result.killed = ::kill(pid, SIGKILL) == 0;
        int status = 0;
        ::waitpid(pid, &status, 0);
        result.killed = result.killed && WIFSIGNALED(status);
        result.started = progress->started.load();
        result.done = progress->done.load();
    }
    ::munmap(mem, sizeof(ChildProgress));
    return result;
}

}  // namespace sorvel::test
