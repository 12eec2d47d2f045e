// The playback controller over the real engines (libmpv with null outputs): a station whose
// Flash and RealPlayer addresses fail plays its Windows Media one; one whose web page plays
// nothing moves on to its stream. The factory here makes each kind as the program's must.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "engines/EngineFactory.h"
#include "engines/FlvPlayerU.h"
#include "foundation/GlobalUnit.h"
#include "platform/Clock.h"
#include "platform/QtDispatcher.h"
#include "support/TempDir.h"
#include "support/media/FfmpegMedia.h"
#include "support/media/LiveStation.h"
#include "support/media/NullOutputs.h"
#include "support/net/LoopbackHttpServer.h"
#include "support/qt/QtWait.h"
#include "ui/seams/LocalPlayListSeam.h"
#include "ui/seams/SoundSeam.h"
#include "ui/video/VideoController.h"

using namespace sorvel;
using sorvel::test::HttpExchange;
using sorvel::test::HttpRoute;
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
        // Noted before the real factory runs, so a kind counts as asked for even if no engine
        // comes of it.
        made.push_back(kind);
        return factory_.CreateEngine(kind);
    }
    void SetPage(TPlayer& engine, const std::string& url, char kind) override
    {
        factory_.SetPage(engine, url, kind);
    }
    // Shortens the wait for a page that plays nothing; it has to be set before the station is
    // played.
    void Bound(int ms) { factory_.PageOpenBoundMs = ms; }

    // One character for each request, in order: "312" means kind 3 was asked for first, then 1,
    // then 2.
    std::string made;

private:
    // Static because the constructor calls it while factory_ is still being built.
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
        // An unknown id still returns true and leaves out as it was; only the empty table name
        // tells that nothing was found.
        if (id == kStation) out = station;
        if (table) *table = id == kStation ? "memory" : "";
        return true;
    }
    bool WriteUserStation(const std::string&, int id, const TStationRecord& fields) override
    {
        // Keeps what the controller writes back, which is how the tests see the new order of the
        // addresses.
        if (id == kStation) station = fields;
        return true;
    }
};

class ManualTimer final : public ICheckTimer {
public:
    // Only the flag is kept and no tick is ever raised, so what the tests see happens without the
    // check timer.
    void SetEnabled(bool on) override { on_ = on; }
    bool Enabled() const override { return on_; }

private:
    bool on_ = false;
};

class RecordingSounds final : public NullVideoSounds {
public:
    std::vector<std::string> played;
    void PlaySoundFile(const std::string& file, bool) override { played.push_back(file); }
};

// The controller of the video window over the program's engines and one station in memory.
struct FailoverRig {
    QtDispatcher dispatcher;
    QWidget host;
    int packJobs = 0;
    TFlashPackRequest pack{[this] { ++packJobs; }};
    RecordingEngineFactory engines{host, dispatcher, pack};
    OneStationStore store;
    SteadyClock clock;
    ManualTimer timer;
    NullVideoDisplay display;
    RecordingSounds sounds;
    NullPlayListServices playList;
    NullLocalPlayList localList;
    NullOpenUrlDialog openUrl;
    // Declared last because it is built from the members above; it is also destroyed first, while
    // they still exist.
    TVideoController ctrl{{store, engines, dispatcher, clock, timer, display, sounds, playList,
                           localList, openUrl, [](const std::string&) { return std::string(); }}};

    // Its addresses' kinds come from the addresses.
    explicit FailoverRig(const std::string& urls)
    {
        store.station.VID = std::to_string(kStation);
        store.station.VRadioName = "Several Kinds";
        store.station.VFormat = "0";
        store.station.VStreamURL = urls;
    }
    // Stops playing while the engines, the host widget and the dispatcher are all still alive.
    ~FailoverRig() { ctrl.StopPlay(); }
};

}  // namespace

TEST(EngineFailover, FlashAndRealAddressesThatFailGiveWayToTheWindowsMediaOne)
{
    test::TempDir dir;
    SetAppPathForTesting(dir.Path());
    LoopbackHttpServer server;
    server.SetHandler("/live.wma", [](HttpExchange& ex) {
        test::LiveStation station;
        station.rate = 8000;
        station.burstSeconds = 8;
        test::ServeLiveStation(ex, station);
    });
    // The port belonged to a server that is gone when the block ends, so a connection to it is
    // refused at once instead of timing out.
    std::string refusedRtmp;
    {
        LoopbackHttpServer gone;
        refusedRtmp = "rtmp://127.0.0.1:" + std::to_string(gone.Port()) + "/live/stream";
    }
    const std::string live = server.Url("/live.wma");

    // The order matters: the two addresses that cannot play stand before the live one, so it is
    // reached only by giving up on both.
    FailoverRig rig(refusedRtmp + "||pnm://127.0.0.1/old.ra||" + live);
    rig.ctrl.PlayStation(kStation);
    ASSERT_TRUE(test::WaitFor([&] { return rig.ctrl.HasPlayed(); }, 20000))
        << "engines made: " << rig.engines.made;
    // One engine for each address, in the order of the list: none was skipped and none was tried
    // twice.
    EXPECT_EQ(rig.engines.made, "312");
    EXPECT_EQ(rig.ctrl.EngineKind(), '2');
    EXPECT_TRUE(rig.ctrl.IsPlaying());
    // An address that fails is no reason to ask for the Flash pack; the control itself was
    // suitable.
    EXPECT_EQ(rig.packJobs, 0);
    // The address that played comes first in the stored station now.
    EXPECT_EQ(rig.store.station.VStreamURL.rfind(live, 0), 0u) << rig.store.station.VStreamURL;
}

TEST(EngineFailover, PageWithoutMediaGivesWayToAnOggAddressOfTheSameKind)
{
    test::TempDir dir;
    SetAppPathForTesting(dir.Path());
    const std::string ogg = test::MakeOgg(dir.Path(), 4, false);
    ASSERT_FALSE(ogg.empty());
    LoopbackHttpServer server;
    HttpRoute page;
    page.body = "<html><body>the player of this page is its own</body></html>";
    page.contentType = "text/html";
    server.SetRoute("/radio.html", page);
    HttpRoute stream;
    stream.body = ogg;
    stream.contentType = "application/ogg";
    server.SetRoute("/live.ogg", stream);
    const std::string live = server.Url("/live.ogg");

    // Both addresses go to the page engine by the address rules.
    FailoverRig rig(server.Url("/radio.html") + "||" + live);
    // With 1.5 seconds for the page, the change to the stream fits well within the ten seconds
    // checked below, while the wait itself allows twenty.
    rig.engines.Bound(1500);
    const auto start = std::chrono::steady_clock::now();
    rig.ctrl.PlayStation(kStation);
    ASSERT_TRUE(test::WaitFor([&] { return rig.ctrl.HasPlayed(); }, 20000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // A single entry for two addresses: the second one is opened in the engine already made, since
    // its kind is the same.
    EXPECT_EQ(rig.engines.made, "6");
    EXPECT_EQ(rig.ctrl.CurrentKind(), '6');
    EXPECT_TRUE(rig.ctrl.IsPlaying());
    // The page's failure is heard exactly once, and the stream that follows adds no second error
    // sound.
    EXPECT_EQ(std::count(rig.sounds.played.begin(), rig.sounds.played.end(), "error.wav"), 1);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // stored list now begins with the address that played.
    EXPECT_EQ(rig.store.station.VStreamURL.rfind(live, 0), 0u) << rig.store.station.VStreamURL;
}
