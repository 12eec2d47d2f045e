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
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../PrivateSoundServer.h"
#include "foundation/GlobalUnit.h"
#include "support/media/LiveStation.h"
#include "support/net/LoopbackHttpServer.h"
#include "support/stationdb/StationTableBuilder.h"

using namespace sorvel;
using sorvel::bench::Clock;
using sorvel::bench::End;
using sorvel::bench::SinkInputWatch;
using sorvel::bench::Spawn;
namespace fs = std::filesystem;

namespace {

constexpr int kStation = 100001;
constexpr auto kRunLimit = std::chrono::milliseconds(5000);
// When the resident memory is read, counted from process start.
constexpr auto kSettled = std::chrono::seconds(3);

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
    setenv("HOME", tmp.c_str(), 1);  // no user configuration of either player
    // No session bus: nothing the first sound needs may wait for one.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("QT_QPA_PLATFORM", "xcb", 1);

    const pid_t sound = bench::StartPrivateSoundServer(tmp);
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
