#pragma once
// What the benches that time the first sound share: child processes started and ended, a
// pulseaudio daemon of the bench's own with one null sink (the environment of this process points
// there, so libmpv and any player started inherit it), and a watch for new playback streams
// (sink inputs) on it.
#include <fcntl.h>
#include <pulse/pulseaudio.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace sorvel::bench {

using Clock = std::chrono::steady_clock;

inline pid_t Spawn(const std::vector<std::string>& argv, bool quiet)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Ends a child: SIGTERM, then SIGKILL when it has not gone within two seconds.
inline void End(pid_t pid)
{
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (Clock::now() < deadline) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Points this process's environment at a runtime folder under tmp and starts the daemon there
// (its log in tmp); the pid, or -1. The user's own sound server is never reached.
inline pid_t StartPrivateSoundServer(const std::filesystem::path& tmp)
{
    const std::filesystem::path run = tmp / "run";
    std::filesystem::create_directories(run);
    chmod(run.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    setenv("PULSE_RUNTIME_PATH", (run / "pulse").c_str(), 1);
    setenv("PULSE_STATE_PATH", (run / "pulse-state").c_str(), 1);
    setenv("PULSE_COOKIE", (run / "pulse-cookie").c_str(), 1);
    unsetenv("PULSE_SERVER");
    unsetenv("PULSE_SINK");
    return Spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                  "--log-target=file:" + (tmp / "pulseaudio.log").string(),
                  "--load=module-null-sink", "--load=module-native-protocol-unix"},
                 true);
}

// Watches the sound server for new sink inputs.
class SinkInputWatch {
public:
    bool Connect()
    {
        loop_ = pa_threaded_mainloop_new();
        pa_threaded_mainloop_start(loop_);
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < deadline) {
            pa_threaded_mainloop_lock(loop_);
            context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "sorvel-bench");
            pa_context_set_state_callback(context_, &SinkInputWatch::OnState, this);
            pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
            pa_context_state_t state;
            while ((state = pa_context_get_state(context_)) != PA_CONTEXT_READY &&
                   PA_CONTEXT_IS_GOOD(state))
                pa_threaded_mainloop_wait(loop_);
            if (state == PA_CONTEXT_READY) {
                pa_context_set_subscribe_callback(context_, &SinkInputWatch::OnEvent, this);
                pa_operation_unref(pa_context_subscribe(context_, PA_SUBSCRIPTION_MASK_SINK_INPUT,
                                                        nullptr, nullptr));
                pa_threaded_mainloop_unlock(loop_);
                return true;
            }
            pa_context_unref(context_);
            context_ = nullptr;
            pa_threaded_mainloop_unlock(loop_);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    ~SinkInputWatch()
    {
        if (!loop_) return;
        pa_threaded_mainloop_stop(loop_);
        if (context_) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        pa_threaded_mainloop_free(loop_);
    }
    void Reset()
    {
        std::lock_guard lock(mutex_);
        added_.reset();
    }
    // When the first sink input since Reset came, if one has.
    std::optional<Clock::time_point> Added()
    {
        std::lock_guard lock(mutex_);
        return added_;
    }
    std::optional<Clock::time_point> WaitForNew(Clock::time_point deadline)
    {
        std::unique_lock lock(mutex_);
        cv_.wait_until(lock, deadline, [this] { return added_.has_value(); });
        return added_;
    }

private:
    static void OnState(pa_context*, void* self)
    {
        pa_threaded_mainloop_signal(static_cast<SinkInputWatch*>(self)->loop_, 0);
    }
    static void OnEvent(pa_context*, pa_subscription_event_type_t type, uint32_t, void* p)
    {
        auto* self = static_cast<SinkInputWatch*>(p);
        if ((type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) != PA_SUBSCRIPTION_EVENT_NEW) return;
        const auto now = Clock::now();
        std::lock_guard lock(self->mutex_);
        if (!self->added_) self->added_ = now;
        self->cv_.notify_all();
    }

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::optional<Clock::time_point> added_;
};

}  // namespace sorvel::bench
