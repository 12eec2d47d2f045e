// What a listener meets at start, Sorvel against `mpv --no-video --no-config URL` on the same
// station: the time from process start to the first sound at the sound server (the first new
// PulseAudio sink input, as `pactl subscribe` shows it), and the resident memory of the player
// playing, 5 s after start. Sorvel is the program folder as shipped (laid out as `make build`
// lays it out, built the same way, its page module beside it), starting with AutoPlay on the
// last station played: the mount stored as Windows Media, and once more stored as the automatic
// kind, whose address names no known stream, so the program asks it what it answers with first.
// The station is a loopback Icecast-like MP3 mount: 128 kb/s with ICY headers, a 64 KiB burst on
// connect, then real-time pace. Beside it an Ogg Vorbis mount ("/stream.ogg", 128 kb/s, the same
// burst and pace) that answers as a radio server does, holding a new listener until its source's
// next page: its headers come 400 ms after the request, its first audio 400 ms after them. It is
// stored once as Windows Media and once as the automatic kind, which ".ogg" is, so the question
// the program asks it waits for the server as the stream does.
//
// Each round runs every player once, one after the other, the order rotating from round to
// round; each process is ended before the next starts. The medians and their ratios are printed
// side by side, with the ratios of the first and second half of the rounds, which show how far
// the figures move between runs.
//
// Everything runs on this host: a private pulseaudio daemon with a null sink, a bare private Xvfb
// display (no window manager), no session bus, and the loopback station server; the environment
// of this process points there, and the players inherit it. The bench build's update sites are
// closed loopback ports (Makefile), so the program's first update check stays on this host too.
// BENCH_ROUNDS sets the number of rounds (20), BENCH_VERBOSE prints each run and the players' own
// output, BENCH_SMAPS=DIR keeps the mappings of each run at the memory reading.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../PrivateSoundServer.h"
#include "foundation/GlobalUnit.h"
#include "support/PrivateDisplay.h"
#include "support/TempDir.h"
#include "support/media/FfmpegMedia.h"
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

constexpr int kStation = 100001;         // stored as Windows Media
constexpr int kAutoStation = 100002;     // the same mount stored as the automatic kind
constexpr int kOggStation = 100003;      // the Ogg mount stored as Windows Media
constexpr int kOggAutoStation = 100004;  // the Ogg mount stored as the automatic kind
constexpr auto kRunLimit = std::chrono::milliseconds(5000);
// When the resident memory is read, counted from process start.
constexpr auto kSettled = std::chrono::seconds(5);
constexpr int kWarmUpRounds = 2;
// Icecast's burst on connect.
constexpr double kBurstBytes = 65536;
constexpr int kMountKbps = 128;
// How long the Ogg mount holds a new listener, and then its first audio.
constexpr int kOggAnswerMs = 400;

struct Run {
    double ms = 0;     // process start to the first new sink input
    double rssMB = 0;  // resident at kSettled
    double pssMB = 0;  // the same, shared pages divided among the processes sharing them
};

// Rss and Pss of a process in MB from its smaps_rollup; false when it has gone.
bool ReadResident(pid_t pid, Run& run)
{
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    bool found = false;
    for (std::string line; std::getline(rollup, line);) {
        if (line.rfind("Rss:", 0) == 0) {
            run.rssMB = std::atof(line.c_str() + 4) / 1024.0;
            found = true;
        } else if (line.rfind("Pss:", 0) == 0) {
            run.pssMB = std::atof(line.c_str() + 4) / 1024.0;
        }
    }
    return found;
}

// One run: the time to the first sound, then the memory kSettled after start, while it plays.
std::optional<Run> PlayOnce(SinkInputWatch& watch, const std::vector<std::string>& argv)
{
    watch.Reset();
    const auto start = Clock::now();
    // Verbose runs keep the players' output (with SORVEL_START_MARKS, the program's marks).
    const pid_t pid = Spawn(argv, !std::getenv("BENCH_VERBOSE"));
    if (pid <= 0) return std::nullopt;
    std::optional<Run> run;
    if (const auto added = watch.WaitForNew(start + kRunLimit)) {
        run.emplace();
        run->ms = std::chrono::duration<double, std::milli>(*added - start).count();
        std::this_thread::sleep_until(start + kSettled);
        if (!ReadResident(pid, *run)) run.reset();
        // A stream copy: /proc files report no size, which a file copy would trust.
        if (const char* dir = std::getenv("BENCH_SMAPS"); dir && run) {
            std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
            std::ofstream(fs::path(dir) / (fs::path(argv[0]).filename().string() + "-" +
                                           std::to_string(pid) + ".smaps"))
                << smaps.rdbuf();
        }
    }
    End(pid);
    // The stream's removal and the process's last writes settle before the next run.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return run;
}

double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The median of one figure of the runs [from, to).
double MedianOf(const std::vector<Run>& runs, double Run::*figure, size_t from, size_t to)
{
    std::vector<double> v;
    for (size_t i = from; i < std::min(to, runs.size()); ++i) v.push_back(runs[i].*figure);
    return Median(v);
}

// One line of the table: both medians, their ratio, and the ratios of the two halves.
double PrintFigure(const char* what, const char* unit, const std::vector<Run>& ours,
                   const std::vector<Run>& theirs, double Run::*figure)
{
    const double a = MedianOf(ours, figure, 0, ours.size());
    const double b = MedianOf(theirs, figure, 0, theirs.size());
    const double firstHalf =
        MedianOf(ours, figure, 0, ours.size() / 2) / MedianOf(theirs, figure, 0, theirs.size() / 2);
    const double secondHalf = MedianOf(ours, figure, ours.size() / 2, ours.size()) /
                              MedianOf(theirs, figure, theirs.size() / 2, theirs.size());
    std::printf("  %-26s %7.1f %-3s %7.1f %-3s %5.2f   %.2f / %.2f\n", what, a, unit, b, unit,
                a / b, firstHalf, secondHalf);
    return a / b;
}

// The program starts playing station, with sounds off.
void PlayAtStart(const fs::path& program, int station)
{
    std::ofstream(program / "User.ini", std::ios::binary)
        << "[Language]\r\nCurLng=eng\r\n[Player]\r\nCurPlayID=" << station
        << "\r\n[Options]\r\nAutoPlay=1\r\nEnableSound=0\r\n";
}

// Lays out the program folder as shipped, with each mount as two stations and AutoPlay on;
// false when it could not.
bool LayOutProgram(const fs::path& program, const std::string& url, const std::string& ogg)
{
    const std::string layout = std::string("bash '") + SORVEL_SOURCE_DIR +
                               "/scripts/layout-program' '" + SORVEL_EXE + "' '" +
                               program.string() + "'";
    SetAppPathForTesting(program.string());
    CurrentLanguage = "eng";  // the data folder the station goes to
    if (std::system(layout.c_str()) != 0 || !AppendTestStation(kStation, "Loopback FM", url) ||
        !AppendTestStation(kAutoStation, "Loopback FM (automatic)", url, "0") ||
        !AppendTestStation(kOggStation, "Loopback Ogg", ogg, "2") ||
        !AppendTestStation(kOggAutoStation, "Loopback Ogg (automatic)", ogg, "0"))
        return false;
    PlayAtStart(program, kStation);
    return fs::exists(program / "sorvel-pages.so");
}

// One of the players a round runs: its command line and, for Sorvel, the station it starts with.
struct Player {
    const char* name;
    std::vector<std::string> argv;
    int station = 0;  // 0: mpv
    std::vector<Run> runs;
};

// The rounds, every player in each; 0 when every run sounded in time.
int Measure(SinkInputWatch& watch, const fs::path& program, const std::string& url, int rounds)
{
    const std::string sorvel = (program / "Sorvel").string();
    Player players[] = {
        {"sorvel", {sorvel}, kStation, {}},
        {"mpv", {"mpv", "--no-video", "--no-config", url}, 0, {}},
        {"sorvel, automatic kind", {sorvel}, kAutoStation, {}},
        {"sorvel, .ogg as W. Media", {sorvel}, kOggStation, {}},
        {"sorvel, .ogg automatic", {sorvel}, kOggAutoStation, {}},
    };
    constexpr int kPlayers = std::size(players);
    const auto playOnce = [&](const Player& p) {
        if (p.station) PlayAtStart(program, p.station);
        return PlayOnce(watch, p.argv);
    };
    // Unmeasured rounds first: the first start of a program reads its files from disk.
    for (int r = 0; r < kWarmUpRounds; ++r)
        for (const Player& p : players) playOnce(p);
    int failed = 0;
    for (int r = 0; r < rounds; ++r) {
        for (int k = 0; k < kPlayers; ++k) {
            Player& p = players[(r + k) % kPlayers];
            const auto run = playOnce(p);
            if (std::getenv("BENCH_VERBOSE"))
                std::printf("%s %.1f ms %.1f MB\n", p.name, run ? run->ms : -1.0,
                            run ? run->rssMB : -1.0);
            if (run)
                p.runs.push_back(*run);
            else
                ++failed;
        }
    }
    const std::vector<Run>& ours = players[0].runs;
    const std::vector<Run>& theirs = players[1].runs;
    const std::vector<Run>& automatic = players[2].runs;
    const std::vector<Run>& ogg = players[3].runs;
    const std::vector<Run>& oggAutomatic = players[4].runs;
    if (ours.size() < 2 || theirs.size() < 2 || automatic.size() < 2 || ogg.size() < 2 ||
        oggAutomatic.size() < 2) {
        std::fprintf(stderr, "bench_autoplay: no sound within %lld ms (%d runs failed)\n",
                     static_cast<long long>(kRunLimit.count()), failed);
        return 1;
    }
    std::printf(
        "a 128 kb/s MP3 mount (loopback), bare X server, no session bus; medians of "
        "%zu/%zu runs:\n",
        ours.size(), theirs.size());
    std::printf("  %-26s %11s %11s %5s   %s\n", "", "Sorvel", "mpv", "ratio", "halves");
    const double start = PrintFigure("start to first audio", "ms", ours, theirs, &Run::ms);
    const double rss = PrintFigure("resident playing, Rss", "MB", ours, theirs, &Run::rssMB);
    PrintFigure("resident playing, Pss", "MB", ours, theirs, &Run::pssMB);
    std::printf(
        "  (resident memory read %lld s after start, both playing; Sorvel trims its working\n"
        "   set a second after any play starts)\n",
        static_cast<long long>(kSettled.count()));
    std::printf("  %-26s %11s %11s %5s   %s\n", "Sorvel, the mount stored as", "automatic",
                "W. Media", "ratio", "halves");
    const double asked = PrintFigure("start to first audio", "ms", automatic, ours, &Run::ms);
    std::printf("  %-26s %11s %11s %5s   %s\n", "Sorvel, the held .ogg as", "automatic", "W. Media",
                "ratio", "halves");
    const double oggAsked = PrintFigure("start to first audio", "ms", oggAutomatic, ogg, &Run::ms);
    std::printf("  goal: start to first audio, Sorvel/mpv  %.2f (<= 1.10)\n", start);
    std::printf("  goal: resident memory playing, Sorvel/mpv  %.2f (<= 1.20)\n", rss);
    std::printf("  goal: start to first audio, automatic kind/Windows Media  %.2f (<= 1.20)\n",
                asked);
    std::printf("  goal: start to first audio, held .ogg automatic/Windows Media  %.2f (<= 1.20)\n",
                oggAsked);
    if (failed) std::printf("  runs without sound: %d\n", failed);
    return failed ? 1 : 0;
}

}  // namespace

int main()
{
    const char* roundsText = std::getenv("BENCH_ROUNDS");
    const int rounds = std::max(2, std::atoi(roundsText ? roundsText : "20"));
    char pattern[] = "/tmp/sorvel-bench-autoplay-XXXXXX";
    const fs::path tmp = mkdtemp(pattern);
    setenv("HOME", tmp.c_str(), 1);  // no user configuration of either player
    // No session bus: nothing the first sound needs may wait for one.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("QT_QPA_PLATFORM", "xcb", 1);

    const pid_t sound = bench::StartPrivateSoundServer(tmp);
    test::PrivateDisplay display;
    int result = 1;
    {
        SinkInputWatch watch;
        test::LiveStation mount;
        mount.mp3 = test::MakeMp3(tmp.string() + "/", 30);
        mount.mp3Kbps = kMountKbps;
        mount.burstSeconds = kBurstBytes / (kMountKbps * 125);
        mount.icyName = "Loopback FM";
        mount.icyTitle = "Tone";
        if (sound <= 0 || display.Name().empty() || !watch.Connect()) {
            std::fprintf(stderr, "bench_autoplay: no private sound server or display (see %s)\n",
                         tmp.c_str());
        } else if (mount.mp3.empty()) {
            std::fprintf(stderr, "bench_autoplay: ffmpeg could not make the mount's MP3\n");
        } else {
            setenv("DISPLAY", display.Name().c_str(), 1);
            test::LoopbackHttpServer server;
            server.SetHandler("/stream",
                              [&mount](test::HttpExchange& ex) { ServeLiveStation(ex, mount); });
            // The Ogg mount's pages as an encoder writes them, long enough for every run.
            std::string ogg;
            if (test::RunFfmpeg(tmp.string() + "/",
                                "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=60 "
                                "-ac 2 -c:a libvorbis -b:a 128k -f ogg mount.ogg"))
                ogg = test::ReadBytes((tmp / "mount.ogg").string());
            server.SetHandler("/stream.ogg", [&ogg](test::HttpExchange& ex) {
                test::LiveBytes how{"application/ogg",
                                    static_cast<size_t>(kBurstBytes),
                                    ogg.size() / 60,
                                    0,
                                    false,
                                    {}};
                how.answerAfterMs = kOggAnswerMs;
                how.firstBytesAfterMs = kOggAnswerMs;
                test::ServeLive(ex, ogg, how);
            });
            const std::string url = server.Url("/stream");
            const fs::path program = tmp / "Sorvel";
            if (ogg.empty())
                std::fprintf(stderr, "bench_autoplay: ffmpeg could not make the Ogg mount\n");
            else if (!LayOutProgram(program, url, server.Url("/stream.ogg")))
                std::fprintf(stderr, "bench_autoplay: cannot lay out the program folder\n");
            else
                result = Measure(watch, program, url, rounds);
        }
    }
    End(sound);
    std::error_code ec;
    if (result == 0) fs::remove_all(tmp, ec);
    return result;
}
