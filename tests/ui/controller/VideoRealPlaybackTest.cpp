// The video window's controller over the real station tables and the Windows Media engine
// (libmpv with null outputs), playing from a loopback HTTP server.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <filesystem>

#include "engines/FlvPlayerU.h"
#include "engines/PagePlayer.h"
#include "engines/RPlayerU.h"
#include "engines/WMPlayerU.h"
#include "foundation/GlobalUnit.h"
#include "platform/QtDispatcher.h"
#include "stationdb/RadioTextDB.h"
#include "support/TempDir.h"
#include "support/media/FfmpegMedia.h"
#include "support/media/LiveStation.h"
#include "support/media/NullOutputs.h"
#include "support/net/LoopbackHttpServer.h"
#include "support/qt/QtWait.h"
#include "support/stationdb/StationTableBuilder.h"
#include "ui/video/frmVideoU.h"

using namespace sorvel;
using sorvel::test::HttpExchange;
using sorvel::test::LoopbackHttpServer;
using sorvel::test::WaitFor;

namespace {

constexpr int kStation = 100001;

// A live station; with endAfter it hangs up after that many pieces (the stream drops).
void ServeStation(HttpExchange& ex, int endAfter)
{
    test::LiveStation station;
    station.endAfterPieces = endAfter;
    test::ServeLiveStation(ex, station);
}

struct VideoRealPlaybackTest : testing::Test {
    test::TempDir dir;
    LoopbackHttpServer server;
    QtDispatcher dispatcher;
    std::unique_ptr<TfrmSorvelVideo> window;

    void SetUp() override
    {
        SetAppPathForTesting(dir.Path());
        CurrentLanguage = "eng";
        std::filesystem::create_directories(GetDataPath());
        TVideoWindowServices services;
        services.engines = VideoEngineFactoryMaker(test::NullOutputOptions());
        window = std::make_unique<TfrmSorvelVideo>(dispatcher, std::move(services));
    }
    void TearDown() override { window.reset(); }

    void AddUserStation(const std::string& urls)
    {
        ASSERT_TRUE(AppendTestStation(kStation, "Loopback FM", urls));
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
};

// Each kind gets its own engine: RealPlayer, Flash, the page kinds' (which loads the page engine
// only for a page); the automatic and unknown kinds the Windows Media engine.
TEST_F(VideoRealPlaybackTest, EnginesAreMadeByKind)
{
    TVideoEngineFactory factory(*window->pnlStretch, dispatcher, test::NullOutputOptions());
    for (const char kind : std::string("0123456x")) {
        SCOPED_TRACE(kind);
        const auto engine = factory.CreateEngine(kind);
        const bool media = std::string("02x").find(kind) != std::string::npos;
        EXPECT_EQ(dynamic_cast<TWMPlayer*>(engine.get()) != nullptr, media);
        EXPECT_EQ(dynamic_cast<TRPlayer*>(engine.get()) != nullptr, kind == '1');
        EXPECT_EQ(dynamic_cast<TFlvPlayer*>(engine.get()) != nullptr, kind == '3');
        EXPECT_EQ(dynamic_cast<TPagePlayer*>(engine.get()) != nullptr,
                  std::string("456").find(kind) != std::string::npos);
    }
}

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
    ctrl.Options.RetryDelay = 1;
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

// An Ogg stream that drops, by closing or by going silent with its connection held, is given up
// within 15 s of the drop, so the station's next address plays.
TEST_F(VideoRealPlaybackTest, DroppedOggStreamFailsOverWithinFifteenSeconds)
{
    const std::string ogg = test::MakeOgg(dir.Path(), 30, false);
    ASSERT_FALSE(ogg.empty());
    const size_t perSecond = ogg.size() / 30;
    server.SetHandler("/backup", [](HttpExchange& ex) { ServeStation(ex, 0); });
    AddUserStation(server.Url("/mount.ogg") + "||" + server.Url("/backup"));
    for (const bool stall : {true, false}) {
        SCOPED_TRACE(stall ? "silent" : "closed");
        QElapsedTimer sinceDrop;
        std::atomic<bool> dropped{false};
        server.SetHandler("/mount.ogg", [&](HttpExchange& ex) {
            test::ServeLive(ex, ogg,
                            {"audio/ogg", 2 * perSecond, perSecond, 4 * perSecond, stall,
                             [&] { dropped = true; }});
        });
        server.ClearRequests();
        auto& ctrl = window->Controller();
        ctrl.PlayStation(kStation);
        ASSERT_TRUE(WaitFor([&] { return ctrl.HasPlayed(); }));
        ASSERT_TRUE(WaitFor([&] { return dropped.load(); }));
        sinceDrop.start();
        EXPECT_TRUE(WaitFor([&] { return RequestsFor("/backup") > 0; }, 16000));
        EXPECT_LE(sinceDrop.elapsed(), 15000);
        ctrl.StopPlay();
    }
}

}  // namespace
