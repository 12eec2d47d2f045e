// The video window's controller over the real station tables and the Windows Media engine
// (libmpv with null outputs), playing from a loopback HTTP server.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <thread>

#include "foundation/GlobalUnit.h"
#include "platform/QtDispatcher.h"
#include "stationdb/RadioTextDB.h"
#include "support/net/LoopbackHttpServer.h"
#include "ui/frmVideoU.h"

using namespace sorvel;
using sorvel::test::HttpExchange;
using sorvel::test::LoopbackHttpServer;

namespace {

constexpr int kRate = 48000;  // 16-bit mono: the player probes about 128 kB before it plays
constexpr int kStation = 100001;

void PutLe(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A WAV header of unknown length, as a live stream sends it, followed by seconds of tone.
std::string WavStream(double seconds)
{
    std::string s = "RIFF";
    PutLe(s, 0xFFFFFFFFu, 4);
    s += "WAVEfmt ";
    for (auto [v, n] :
         {std::pair{16u, 4}, {1u, 2}, {1u, 2}, {kRate, 4}, {kRate * 2u, 4}, {2u, 2}, {16u, 2}})
        PutLe(s, v, n);
    s += "data";
    PutLe(s, 0xFFFFFFFFu, 4);
    for (int i = 0; i < static_cast<int>(kRate * seconds); ++i)
        PutLe(s,
              static_cast<uint16_t>(
                  static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * i / kRate))),
              2);
    return s;
}

// A station that sends a burst and then, at about real-time pace, more tone; with endAfter it
// hangs up after that many bursts (the stream drops).
void ServeStation(HttpExchange& ex, int endAfter)
{
    if (!ex.Write("HTTP/1.0 200 OK\r\nContent-Type: audio/wav\r\n\r\n") ||
        !ex.Write(WavStream(1.5)))
        return;
    const std::string more = WavStream(0.1).substr(44);
    for (int i = 0; !ex.Stopping() && (endAfter == 0 || i < endAfter); ++i) {
        if (!ex.Write(more)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

struct VideoRealPlaybackTest : testing::Test {
    std::filesystem::path dir;
    LoopbackHttpServer server;
    QtDispatcher dispatcher;
    std::unique_ptr<TfrmSorvelVideo> window;

    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() /
              ("controller-real-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        SetAppPathForTesting(dir.string());
        CurrentLanguage = "eng";
        std::filesystem::create_directories(GetDataPath());
        TVideoWindowServices services;
        services.engineOptions.ao = "null";
        services.engineOptions.vo = "null";
        services.engineOptions.netSettings = [] { return MpvNetSettings{}; };
        window = std::make_unique<TfrmSorvelVideo>(dispatcher, std::move(services));
    }
    void TearDown() override
    {
        window.reset();
        std::filesystem::remove_all(dir);
    }

    void AddUserStation(const std::string& urls)
    {
        TRadioTable table;
        table.SelectTableForId(kStation);
        table.ClearFields();
        table.VID = std::to_string(kStation);
        table.VRadioName = "Loopback FM";
        table.VFormat = "2";
        table.VStreamURL = urls;
        table.Open();
        ASSERT_TRUE(table.AppendStation());
        table.Close();
    }
    static TRadioTable& Read(TRadioTable& table)
    {
        table.SelectTableForId(kStation);
        table.Open();
        table.ReadStationByID(kStation);
        table.Close();
        return table;
    }
    int RequestsFor(const std::string& path) const
    {
        int n = 0;
        for (const auto& r : server.Requests()) n += r.target == path;
        return n;
    }
    // Runs the event loop until done() or the deadline.
    static bool WaitFor(const std::function<bool()>& done, int ms = 10000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > ms) return false;
            QEventLoop loop;
            QTimer::singleShot(10, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return true;
    }
};

TEST_F(VideoRealPlaybackTest, MissingFirstAddressFailsOverAndTheRecordIsReordered)
{
    server.SetHandler("/live", [](HttpExchange& ex) { ServeStation(ex, 0); });
    const std::string missing = server.Url("/missing");
    const std::string live = server.Url("/live");
    AddUserStation(missing + "||" + live);
    auto& ctrl = window->Controller();
    ctrl.PlayStation(kStation);
    ASSERT_TRUE(WaitFor([&] { return ctrl.HasPlayed(); })) << "the second address never played";
    EXPECT_EQ(RequestsFor("/missing"), 1);
    EXPECT_EQ(ctrl.Urls(), (std::vector<std::string>{live, missing}));

    TRadioTable table;
    Read(table);
    EXPECT_EQ(table.VStreamURL, live + "||" + missing);
    EXPECT_EQ(table.VValidity, "4");  // connected within ten seconds
    EXPECT_EQ(table.VRadioName, "Loopback FM");
    ctrl.StopPlay();
}

TEST_F(VideoRealPlaybackTest, StreamThatDropsIsReconnectedAfterTheDelay)
{
    std::atomic<int> connects{0};
    server.SetHandler("/live", [&](HttpExchange& ex) {
        // The first connection drops after a second or so; the reconnect stays.
        ServeStation(ex, ++connects == 1 ? 3 : 0);
    });
    AddUserStation(server.Url("/live"));
    auto& ctrl = window->Controller();
    ctrl.RetryDelay = 1;
    ctrl.PlayStation(kStation);
    ASSERT_TRUE(WaitFor([&] { return ctrl.HasPlayed(); }));
    ASSERT_TRUE(WaitFor([&] { return ctrl.ReconnectCountdown() > 0 || connects >= 2; }))
        << "the drop was not noticed";
    ASSERT_TRUE(WaitFor([&] { return connects >= 2; })) << "no reconnect";
    // The reconnect counts as an attempt until it plays, which starts the count again.
    EXPECT_TRUE(WaitFor([&] { return ctrl.ReconnectAttempts() == 0; }));
    EXPECT_TRUE(ctrl.IsPlaying());
    TRadioTable table;
    Read(table);
    EXPECT_EQ(table.VValidity, "4") << "the reconnect that played wrote its mark over the failure";
    ctrl.StopPlay();
}

}  // namespace
