// The playback controller over the real engines (libmpv with null outputs): a station whose
// Flash and RealPlayer addresses fail plays its Windows Media one. The factory here makes each
// kind as the program's must.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engines/EngineFactory.h"
#include "engines/FlvPlayerU.h"
#include "foundation/GlobalUnit.h"
#include "platform/Clock.h"
#include "platform/QtDispatcher.h"
#include "support/TempDir.h"
#include "support/media/LiveStation.h"
#include "support/media/NullOutputs.h"
#include "support/net/LoopbackHttpServer.h"
#include "support/qt/QtWait.h"
#include "ui/seams/LocalPlayListSeam.h"
#include "ui/seams/SoundSeam.h"
#include "ui/video/VideoController.h"

using namespace sorvel;
using sorvel::test::HttpExchange;
using sorvel::test::LoopbackHttpServer;

namespace {

constexpr int kStation = 100001;

// The program's own factory, noting the kind of every engine it is asked for.
class RecordingEngineFactory final : public IEngineFactory {
public:
    RecordingEngineFactory(QWidget& host, IDispatcher& dispatcher, TFlashPackRequest& pack)
        : factory_(host, dispatcher, Options(), &pack)
    {
    }
    std::unique_ptr<TPlayer> CreateEngine(char kind) override
    {
        made.push_back(kind);
        return factory_.CreateEngine(kind);
    }
    void SetPage(TPlayer& engine, const std::string& url, char kind) override
    {
        factory_.SetPage(engine, url, kind);
    }

    std::string made;

private:
    static WmpControlOptions Options()
    {
        WmpControlOptions options = test::NullOutputOptions();
        options.netSettings = [] { return MpvNetSettings{}; };
        return options;
    }
    TVideoEngineFactory factory_;
};

class OneStationStore final : public IStationStore {
public:
    TStationRecord station;
    bool ReadStation(int id, TStationRecord& out, std::string* table = nullptr) override
    {
        if (id == kStation) out = station;
        if (table) *table = id == kStation ? "memory" : "";
        return true;
    }
    bool WriteUserStation(const std::string&, int id, const TStationRecord& fields) override
    {
        if (id == kStation) station = fields;
        return true;
    }
};

class ManualTimer final : public ICheckTimer {
public:
    void SetEnabled(bool on) override { on_ = on; }
    bool Enabled() const override { return on_; }

private:
    bool on_ = false;
};

}  // namespace

TEST(EngineFailover, FlashAndRealAddressesThatFailGiveWayToTheWindowsMediaOne)
{
    test::TempDir dir;
    SetAppPathForTesting(dir.Path());
    LoopbackHttpServer server;
    server.SetHandler("/live.wma", [](HttpExchange& ex) {
        test::ServeLiveStation(ex, test::LiveStation{8000, 8});
    });
    std::string refusedRtmp;
    {
        LoopbackHttpServer gone;
        refusedRtmp = "rtmp://127.0.0.1:" + std::to_string(gone.Port()) + "/live/stream";
    }
    const std::string live = server.Url("/live.wma");

    QtDispatcher dispatcher;
    QWidget host;
    int packJobs = 0;
    TFlashPackRequest pack([&] { ++packJobs; });
    RecordingEngineFactory engines(host, dispatcher, pack);
    OneStationStore store;
    store.station.VID = std::to_string(kStation);
    store.station.VRadioName = "Three Kinds";
    store.station.VFormat = "0";  // each address's kind comes from the address
    store.station.VStreamURL = refusedRtmp + "||pnm://127.0.0.1/old.ra||" + live;
    SteadyClock clock;
    ManualTimer timer;
    NullVideoDisplay display;
    NullVideoSounds sounds;
    NullPlayListServices playList;
    NullLocalPlayList localList;
    NullOpenUrlDialog openUrl;
    TVideoController ctrl({store, engines, dispatcher, clock, timer, display, sounds, playList,
                           localList, openUrl, [](const std::string&) { return std::string(); }});

    ctrl.PlayStation(kStation);
    ASSERT_TRUE(test::WaitFor([&] { return ctrl.HasPlayed(); }, 20000))
        << "engines made: " << engines.made;
    EXPECT_EQ(engines.made, "312");
    EXPECT_EQ(ctrl.EngineKind(), '2');
    EXPECT_TRUE(ctrl.IsPlaying());
    EXPECT_EQ(packJobs, 0);
    // The address that played comes first in the stored station now.
    EXPECT_EQ(store.station.VStreamURL.rfind(live, 0), 0u) << store.station.VStreamURL;
    ctrl.StopPlay();
}
