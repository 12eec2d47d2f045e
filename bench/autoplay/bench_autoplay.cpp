// How long a listener waits for sound: from process start to the moment the sound server sees a
// new playback stream (a PulseAudio sink input). Sorvel starts with AutoPlay on a loopback
// station; `mpv --no-video URL` plays the same stream. The runs alternate, each process is ended
// before the next starts, and the medians and their ratio are printed. Then the resident memory
// of each, three seconds after start: Sorvel idle (nothing played) and playing, mpv playing.
//
// Everything runs on this host: a private pulseaudio daemon with a null sink, a bare private Xvfb
// display (no window manager), no session bus, and the loopback station server; the environment
// of this process points there, and the players inherit it. The bench build's update sites are
// closed loopback ports (Makefile), so the program's first update check stays on this host too.
// BENCH_ROUNDS sets the number of rounds (9), BENCH_VERBOSE prints each run and the players' own
// output.
#include <fcntl.h>
#include <pulse/pulseaudio.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/GlobalUnit.h"
#include "support/media/LiveStation.h"
#include "support/net/LoopbackHttpServer.h"
#include "support/stationdb/StationTableBuilder.h"

extern char** environ;

using namespace sorvel;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

constexpr int kStation = 100001;
constexpr auto kRunLimit = std::chrono::milliseconds(5000);
// When the resident memory is read, counted from process start.
constexpr auto kSettled = std::chrono::seconds(3);

pid_t Spawn(const std::vector<std::string>& argv, bool quiet)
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
void End(pid_t pid)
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

// Process start to the first new sink input, in milliseconds; nothing when none came in time.
std::optional<double> TimeRun(SinkInputWatch& watch, const std::vector<std::string>& argv)
{
    watch.Reset();
    const auto start = Clock::now();
    // Verbose runs keep the players' output (with SORVEL_START_MARKS, the program's marks).
    const pid_t pid = Spawn(argv, !std::getenv("BENCH_VERBOSE"));
    if (pid <= 0) return std::nullopt;
    const auto added = watch.WaitForNew(start + kRunLimit);
    End(pid);
    // The stream's removal and the process's last writes settle before the next run.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (!added) return std::nullopt;
    return std::chrono::duration<double, std::milli>(*added - start).count();
}

// The resident set of a process in MB; 0 when it has gone.
double ResidentMB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

// The resident set kSettled after start; when sound is asked for, only after it came.
double SettledResidentMB(SinkInputWatch& watch, const std::vector<std::string>& argv, bool sound)
{
    watch.Reset();
    const auto start = Clock::now();
    const pid_t pid = Spawn(argv, true);
    if (pid <= 0) return 0;
    double mb = 0;
    if (!sound || watch.WaitForNew(start + kRunLimit)) {
        std::this_thread::sleep_until(start + kSettled);
        mb = ResidentMB(pid);
    }
    End(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return mb;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Xvfb on the first free display; its number arrives through the -displayfd pipe.
pid_t StartDisplay(std::string& display)
{
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                             "1280x800x24", "-nolisten", "tcp"},
                            true);
    close(fds[1]);
    char buf[16] = {};
    const ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    if (pid <= 0 || n <= 0) {
        End(pid);
        return -1;
    }
    display = ":" + std::string(buf, strcspn(buf, "\n"));
    return pid;
}

}  // namespace

int main()
{
    const int rounds =
        std::max(1, std::atoi(std::getenv("BENCH_ROUNDS") ? std::getenv("BENCH_ROUNDS") : "9"));
    char pattern[] = "/tmp/sorvel-bench-autoplay-XXXXXX";
    const fs::path tmp = mkdtemp(pattern);
    const fs::path run = tmp / "run";
    fs::create_directories(run);
    chmod(run.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    setenv("PULSE_RUNTIME_PATH", (run / "pulse").c_str(), 1);
    setenv("PULSE_STATE_PATH", (run / "pulse-state").c_str(), 1);
    setenv("PULSE_COOKIE", (run / "pulse-cookie").c_str(), 1);
    setenv("HOME", tmp.c_str(), 1);  // no user configuration of either player
    unsetenv("PULSE_SERVER");
    // No session bus: nothing the first sound needs may wait for one.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("PULSE_SINK");
    setenv("QT_QPA_PLATFORM", "xcb", 1);

    const pid_t sound = Spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                               "--log-target=file:" + (tmp / "pulseaudio.log").string(),
                               "--load=module-null-sink", "--load=module-native-protocol-unix"},
                              true);
    std::string display;
    const pid_t xvfb = StartDisplay(display);
    int result = 1;
    {
        SinkInputWatch watch;
        if (sound <= 0 || xvfb <= 0 || !watch.Connect()) {
            std::fprintf(stderr, "bench_autoplay: no private sound server or display (see %s)\n",
                         tmp.c_str());
        } else {
            setenv("DISPLAY", display.c_str(), 1);
            test::LoopbackHttpServer server;
            server.SetHandler("/live",
                              [](test::HttpExchange& ex) { test::ServeLiveStation(ex, {}); });
            const std::string url = server.Url("/live");

            // The program folder as shipped, with the loopback station as the last one played.
            const fs::path program = tmp / "Sorvel";
            const std::string layout = std::string("bash '") + SORVEL_SOURCE_DIR +
                                       "/scripts/layout-program' '" + SORVEL_EXE + "' '" +
                                       program.string() + "'";
            SetAppPathForTesting(program.string());
            CurrentLanguage = "eng";  // the data folder the station goes to
            if (std::system(layout.c_str()) != 0 ||
                !AppendTestStation(kStation, "Loopback FM", url)) {
                std::fprintf(stderr, "bench_autoplay: cannot lay out the program folder\n");
            } else {
                const auto writeSettings = [&](bool autoPlay) {
                    std::ofstream(program / "User.ini", std::ios::binary)
                        << "[Language]\r\nCurLng=eng\r\n[Player]\r\nCurPlayID=" << kStation
                        << "\r\n[Options]\r\nAutoPlay=" << (autoPlay ? 1 : 0)
                        << "\r\nEnableSound=0\r\n";
                };
                writeSettings(true);
                const std::vector<std::string> sorvel{(program / "Sorvel").string()};
                const std::vector<std::string> mpv{"mpv", "--no-video", url};
                // One unmeasured run each: the first start of a program reads its files from disk.
                TimeRun(watch, sorvel);
                TimeRun(watch, mpv);
                std::vector<double> ours, theirs;
                int failed = 0;
                for (int r = 0; r < rounds; ++r) {
                    for (int k = 0; k < 2; ++k) {
                        const bool sorvelTurn = (r + k) % 2 == 0;
                        const auto ms = TimeRun(watch, sorvelTurn ? sorvel : mpv);
                        if (std::getenv("BENCH_VERBOSE"))
                            std::printf("%s %.1f (%zu requests)\n", sorvelTurn ? "sorvel" : "mpv",
                                        ms ? *ms : -1.0, server.Requests().size());
                        if (!ms) {
                            ++failed;
                            continue;
                        }
                        (sorvelTurn ? ours : theirs).push_back(*ms);
                    }
                }
                if (ours.empty() || theirs.empty()) {
                    std::fprintf(stderr, "bench_autoplay: no sound within %lld ms (%d failed)\n",
                                 static_cast<long long>(kRunLimit.count()), failed);
                } else {
                    const double a = Median(ours), b = Median(theirs);
                    std::printf(
                        "start to first sound (bare X server, no session bus), median "
                        "of %zu/%zu runs:\n",
                        ours.size(), theirs.size());
                    std::printf("  Sorvel (AutoPlay)  %7.1f ms\n", a);
                    std::printf("  mpv --no-video     %7.1f ms\n", b);
                    std::printf("  goal: start to first sound, Sorvel/mpv  %.2f (<= 1.10)\n",
                                a / b);
                    if (failed) std::printf("  runs without sound: %d\n", failed);

                    const double playing = SettledResidentMB(watch, sorvel, true);
                    const double mpvPlaying = SettledResidentMB(watch, mpv, true);
                    writeSettings(false);
                    const double idle = SettledResidentMB(watch, sorvel, false);
                    std::printf("resident memory %lld s after start:\n",
                                static_cast<long long>(kSettled.count()));
                    std::printf("  Sorvel idle        %7.1f MB\n", idle);
                    std::printf("  Sorvel playing     %7.1f MB\n", playing);
                    std::printf("  mpv playing        %7.1f MB\n", mpvPlaying);
                    if (mpvPlaying > 0)
                        std::printf(
                            "  goal: idle memory, Sorvel idle/mpv playing  %.2f (<= 1.20)"
                            "\n",
                            idle / mpvPlaying);
                    result = 0;
                }
            }
        }
    }
    End(xvfb);
    End(sound);
    std::error_code ec;
    if (result == 0) fs::remove_all(tmp, ec);
    return result;
}
