// How long a listener waits for sound from a radio server's mount (an address without an
// extension, answering audio/ogg): opened as the automatic kind makes it (the page kinds' player,
// which asks what the address answers with and plays media through Windows Media) and opened as
// Windows Media. Timed as the listener meets
// it, from making the engine to the first sound reaching the sound server (a new sink input on
// a pulseaudio daemon of the bench's own, with a null sink); the runs alternate, and the medians
// and their ratio are printed. Everything runs on this host against a loopback server.
// BENCH_ROUNDS sets the number of rounds (15), BENCH_VERBOSE prints each run.
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../PrivateSoundServer.h"
#include "browser/WebHostControlComponent.h"
#include "engines/PagePlayer.h"
#include "engines/WMPlayerU.h"
#include "platform/Application.h"
#include "platform/QtDispatcher.h"
#include "platform/media/DetachedTasks.h"
#include "support/TempDir.h"
#include "support/media/FfmpegMedia.h"
#include "support/media/NullOutputs.h"
#include "support/net/LoopbackHttpServer.h"
#include "support/qt/QtWait.h"

using namespace sorvel;
using sorvel::bench::Clock;

namespace {

// Milliseconds from making the engine to its first sink input; -1 when no sound came.
double TimeToSound(bench::SinkInputWatch& watch,
                   const std::function<std::unique_ptr<TPlayer>()>& make, const std::string& url)
{
    watch.Reset();
    const auto start = Clock::now();
    std::unique_ptr<TPlayer> player = make();
    player->Open(url);
    const bool ok = test::WaitFor([&] { return watch.Added().has_value(); }, 15000);
    player->Stop();
    player.reset();
    // The engine's output closes and its libmpv ends before the next run starts.
    WaitForDetachedTasks(10000);
    return ok ? std::chrono::duration<double, std::milli>(*watch.Added() - start).count() : -1;
}

constexpr int kWarmUpRuns = 3;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const char* roundsText = std::getenv("BENCH_ROUNDS");
    const int rounds = std::max(1, std::atoi(roundsText ? roundsText : "15"));
    test::TempDir dir;
    const pid_t sound = bench::StartPrivateSoundServer(dir.Path());
    int result = 1;
    {
        bench::SinkInputWatch watch;
        if (sound <= 0 || !watch.Connect()) {
            std::fprintf(stderr, "bench_web_stream: no private sound server (see %s)\n",
                         dir.Path().c_str());
            bench::End(sound);
            return 1;
        }
        InitWebHostProcess();
        Application app(argc, argv);
        const std::string ogg = test::MakeOgg(dir.Path(), 30, false);
        if (ogg.empty()) {
            std::fprintf(stderr, "bench_web_stream: ffmpeg could not make the stream\n");
            bench::End(sound);
            return 1;
        }
        test::LoopbackHttpServer server;
        test::HttpRoute mount;
        mount.body = ogg;
        mount.contentType = "audio/ogg";
        server.SetRoute("/mount", mount);
        const std::string url = server.Url("/mount");

        QtDispatcher dispatcher;
        QWidget host;
        WmpControlOptions options = test::NullOutputOptions();
        options.ao = "pulse";  // the sound reaches the daemon's null sink
        const auto direct = [&] { return std::make_unique<TWMPlayer>(&host, dispatcher, options); };
        const auto automatic = [&]() -> std::unique_ptr<TPlayer> {
            auto player = std::make_unique<TPagePlayer>(&host, dispatcher, options, 15000, '6');
            player->SetPage(url, '6');
            return player;
        };
        // Unmeasured runs first: the first ones of a kind load what they need from disk and
        // take several times as long as the rest, whichever kind they are.
        for (int k = 0; k < kWarmUpRuns; ++k) {
            TimeToSound(watch, direct, url);
            TimeToSound(watch, automatic, url);
        }
        std::vector<double> directMs, automaticMs;
        int failed = 0;
        for (int r = 0; r < rounds; ++r)
            for (int k = 0; k < 2; ++k) {
                const bool directTurn = (r + k) % 2 == 0;
                const double ms = directTurn ? TimeToSound(watch, direct, url)
                                             : TimeToSound(watch, automatic, url);
                if (std::getenv("BENCH_VERBOSE"))
                    std::printf("%s %.1f ms\n", directTurn ? "windows media" : "automatic", ms);
                if (ms < 0)
                    ++failed;
                else
                    (directTurn ? directMs : automaticMs).push_back(ms);
            }
        if (directMs.empty() || automaticMs.empty()) {
            std::fprintf(stderr, "bench_web_stream: no sound within 15 s (%d runs failed)\n",
                         failed);
        } else {
            const double a = Median(automaticMs), d = Median(directMs);
            std::printf("engine made to first sound in the null sink, median of %zu/%zu runs:\n",
                        automaticMs.size(), directMs.size());
            std::printf("  automatic (page kinds)       %7.1f ms\n", a);
            std::printf("  Windows Media                %7.1f ms\n", d);
            std::printf("  goal: first sound of a mount, automatic/Windows Media  %.2fx (<= 1.2)\n",
                        a / d);
            if (failed) std::printf("  runs without sound: %d\n", failed);
            result = 0;
        }
    }
    bench::End(sound);
    return result;
}
