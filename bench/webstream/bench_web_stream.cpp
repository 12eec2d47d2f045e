// How long a listener waits for sound from a radio server's mount (an address without an
// extension, answering audio/ogg): opened as the automatic kind makes it (the web-page engine,
// which finds media rather than a page) and opened as Windows Media. Timed as the player does
// it, from making the engine to its playing report; the runs alternate, and the medians and their
// ratio are printed. Everything runs on this host against a loopback server; sound goes to no
// device. BENCH_ROUNDS sets the number of rounds (9).
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/WebHostControlComponent.h"
#include "engines/WMPlayerU.h"
#include "engines/WebPlayerU.h"
#include "platform/Application.h"
#include "platform/QtDispatcher.h"
#include "platform/media/DetachedTasks.h"
#include "support/TempDir.h"
#include "support/media/FfmpegMedia.h"
#include "support/media/NullOutputs.h"
#include "support/net/LoopbackHttpServer.h"
#include "support/qt/QtWait.h"

using namespace sorvel;
using Clock = std::chrono::steady_clock;

namespace {

// Milliseconds from making the engine to psPlaying; -1 when it never played.
double TimeToPlay(const std::function<std::unique_ptr<TPlayer>()>& make, const std::string& url)
{
    const auto start = Clock::now();
    std::unique_ptr<TPlayer> player = make();
    bool playing = false;
    player->OnStateChange = [&](TPlayer*, int state) { playing = playing || state == psPlaying; };
    player->Open(url);
    const bool ok = test::WaitFor([&] { return playing; }, 15000);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    player->OnStateChange = nullptr;
    player->Stop();
    return ok ? ms : -1;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    InitWebHostProcess();
    Application app(argc, argv);
    const char* roundsText = std::getenv("BENCH_ROUNDS");
    const int rounds = std::max(1, std::atoi(roundsText ? roundsText : "9"));

    test::TempDir dir;
    const std::string ogg = test::MakeOgg(dir.Path(), 30, false);
    if (ogg.empty()) {
        std::fprintf(stderr, "bench_web_stream: ffmpeg could not make the stream\n");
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
    const WmpControlOptions options = test::NullOutputOptions();
    std::vector<double> direct, automatic;
    for (int i = 0; i < rounds; ++i) {
        direct.push_back(TimeToPlay(
            [&] { return std::make_unique<TWMPlayer>(&host, dispatcher, options); }, url));
        automatic.push_back(TimeToPlay(
            [&] {
                WebPlayerOptions web;
                web.wmp = options;
                auto player = std::make_unique<TWebPlayer>(&host, dispatcher, web);
                player->Kind = '6';
                player->SetPage(url);
                return player;
            },
            url));
        std::printf("round %d: windows media %.0f ms, automatic %.0f ms\n", i + 1, direct.back(),
                    automatic.back());
    }
    const double a = Median(automatic), d = Median(direct);
    std::printf("median to playing: windows media %.0f ms, automatic %.0f ms, ratio %.2f\n", d, a,
                d > 0 ? a / d : 0);
    WaitForDetachedTasks(10000);
    return 0;
}
