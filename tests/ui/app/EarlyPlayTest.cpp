// What a start opens before any window exists, and the program's own start next to it: the main
// window's logic loading the same settings and station tables and starting AutoPlay, the real
// playback controller over fake engines. Over a table of stations (every kind, pages, a
// play list, addresses of the user's, odd settings) both open the same, and the program's first
// open takes over the stream opened before it.
#include "app/EarlyPlay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engines/ProxyU.h"
#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "support/TempDir.h"
#include "ui/app/FakeMainView.h"
#include "ui/controller/ControllerFakes.h"
#include "ui/main/MainController.h"
#include "ui/seams/SchedulerSeam.h"

using namespace sorvel;

namespace {

constexpr int kStation = 100001;

// The players' settings each engine reads: told apart by their proxies.
MpvNetSettings NetOf(TEngineClass engine)
{
    MpvNetSettings net;
    net.httpProxy =
        engine == TEngineClass::Real ? "http://real.example:8080" : "http://proxy.example:3128";
    net.bufferMs = 4000;
    return net;
}

std::optional<TStartPlan> Plan(const std::string& settings, const std::string& kind,
                               const std::string& urls)
{
    test::TempDir dir;
    const std::string file = dir.File("User.ini");
    test::WriteBytes(file, settings);
    const IniFile user(file);
    test::MemoryStationStore stations;
    stations.Add(kStation, kind, urls);
    return PlanEarlyPlay(user, stations, NetOf);
}

const std::string kPlaying =
    "[Player]\nCurPlayID=100001\nVolume=35\nBalance=-20\n[Options]\nAutoPlay=1\n";

}  // namespace

TEST(PlanEarlyPlay, ForeseesOnlyAStationStreamTheMediaPlayerOpensAsItStands)
{
    struct Case {
        const char* what;
        std::string settings;
        std::string kind;
        std::string urls;
        std::string expected;  // "" for nothing foreseen
    };
    const std::string plain = "http://radio.example/live";
    const Case cases[] = {
        {"media kind, first address", kPlaying, "2", plain + "||http://b.example/", plain},
        {"its marker stripped", kPlaying, "2", plain + "?novideo", plain},
        {"secure, kind by its name", kPlaying, "0", "https://radio.example/a.mp3",
         "https://radio.example/a.mp3"},
        {"automatic, asked what it is", kPlaying, "0", "http://radio.example/song",
         "http://radio.example/song"},
        {"AutoPlay off", "[Player]\nCurPlayID=100001\n", "2", plain, ""},
        {"an address of the user's", "[Player]\nCurPlayID=0\n[Options]\nAutoPlay=1\n", "2", plain,
         ""},
        {"a station not in the tables", kPlaying, "", "", ""},
        {"another engine", kPlaying, "1", plain, ""},
        {"a page of the station's own", kPlaying, "6", plain, ""},
        {"a stream shown on a page", kPlaying, "2", plain + "->http://page.example/", ""},
        {"a play list fetched first", kPlaying, "2", "http://radio.example/list.asx", ""},
        {"an address read from a page", kPlaying, "0", plain + "?id=1&cf=http://p.example/", ""},
        {"a file", kPlaying, "2", "/music/tone.mp3", ""},
        {"an empty first entry", kPlaying, "2", "||" + plain, ""},
    };
    for (const Case& c : cases) {
        const auto plan = Plan(c.settings, c.kind, c.urls);
        EXPECT_EQ(plan ? plan->Open.Address.StreamUrl : "", c.expected) << c.what;
    }
}

TEST(PlanEarlyPlay, PlaysWithTheSettingsTheProgramsPlayerWillSet)
{
    auto plan = Plan(kPlaying, "2", "http://radio.example/live");
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->Station, kStation);
    EXPECT_EQ(plan->Open.Sound, (TPlayerSound{35, -20, false}));
    EXPECT_EQ(plan->Open.Net, NetOf(TEngineClass::WindowsMedia));
    EXPECT_NE(plan->Ticket, 0u);
    EXPECT_NE(Plan(kPlaying, "2", "http://radio.example/live")->Ticket, plan->Ticket)
        << "every start has a ticket of its own";

    // Out of range, as the engines take them; none stored, the start's own.
    plan = Plan("[Player]\nCurPlayID=100001\nVolume=140\nBalance=1000\n[Options]\nAutoPlay=1\n",
                "2", "http://radio.example/live");
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->Open.Sound, (TPlayerSound{100, 100, false}));
    plan = Plan("[Player]\nCurPlayID=100001\n[Options]\nAutoPlay=1\n", "2",
                "http://radio.example/live");
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->Open.Sound, (TPlayerSound{kStartVolume, 0, false}));
}

namespace {

// AutoPlay as the program's scheduler starts it once the settings are loaded: the current
// station, address or list entry, when AutoPlay is on.
class AutoPlayScheduler final : public NullScheduler {
public:
    AutoPlayScheduler(const TMainOptions& options, TVideoController& video)
        : options_(options), video_(video)
    {
    }
    void StartAutoPlay() override
    {
        if (options_.AutoPlay) video_.StartPlay();
    }

private:
    const TMainOptions& options_;
    TVideoController& video_;
};

// What the first engine was given and told to open.
struct Opened {
    char kind = 0;
    std::string stream, page;
    TPlayerSound sound;
    TStartTicket claimed = 0;
};

struct StartAgreement : testing::Test {
    test::TempDir dir;
    std::string oldConfig;

    void SetUp() override
    {
        // The players' settings in a registry store of this test's own: Windows Media takes the
        // system's proxy from the store, RealPlayer has one of its own.
        if (const char* v = std::getenv("XDG_CONFIG_HOME")) oldConfig = v;
        ::setenv("XDG_CONFIG_HOME", (dir.Path() + "config").c_str(), 1);
        GlobalRegistry = std::make_unique<Registry>(Registry::DefaultStoreFile());
        TWmpProxy wmp;
        wmp.HTTP.ProxyStyle = 1;
        WriteWmpProxy(wmp);
        SetRealProxy("real.example", "8080");
        ASSERT_TRUE(GlobalRegistry->OpenKey(
            "\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", true));
        GlobalRegistry->WriteInteger("ProxyEnable", 1);
        GlobalRegistry->WriteString("ProxyServer", "system.example:8000");
        GlobalRegistry->CloseKey();
        GlobalRegistry.reset();
        SetAppPathForTesting(dir.Path() + "program/");
        test::WriteBytes(dir.Path() + "program/Language/eng.ini", "[Info]\nLanguage=English\n");
    }
    void TearDown() override
    {
        GlobalRegistry.reset();
        ::setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
        CurrentLanguage = "eng";
    }

    // The program's start with the settings in User.ini: the first engine's open, when one
    // opened. start: what the start opened before the windows.
    std::optional<Opened> NormalStart(test::ControllerRig& rig,
                                      const std::optional<TStartPlan>& start)
    {
        rig.engines.notReadyKinds.clear();
        if (start) rig.ctrl->ExpectStart(*start);
        test::Log log;
        test::FakeMainView view(log, [&rig] { return TMainPartnerRefs{nullptr, rig.ctrl.get()}; });
        TMainController logic(view);
        logic.Services().Scheduler =
            std::make_unique<AutoPlayScheduler>(logic.Settings().Options, *rig.ctrl);
        logic.FormCreate();
        auto* engine = rig.Engine();
        if (!engine || rig.engines.opened.empty()) return std::nullopt;
        Opened o;
        o.kind = engine->Kind();
        o.stream = rig.engines.opened.front();
        o.page = rig.engines.pages.empty() ? "" : rig.engines.pages.front();
        o.sound = {engine->Volume, engine->Balance, engine->Mute};
        o.claimed = rig.engines.claims.empty() ? 0 : rig.engines.claims.front();
        return o;
    }
};

}  // namespace

TEST_F(StartAgreement, TheProgramsStartOpensWhatTheEarlyStartOpenedAndTakesItOver)
{
    struct Station {
        int id;
        std::string kind, urls;
    };
    struct Row {
        const char* what;
        std::string player;  // [Player] lines
        std::vector<Station> stations;
        bool early;         // the stream opens before the windows
        std::string opens;  // what the program's start opens; "" nothing
    };
    const std::string live = "http://radio.example/live";
    const std::string user = "http://user.example/live";
    const std::string at = "CurPlayID=100001\n";
    const Row rows[] = {
        {"Windows Media", at, {{kStation, "2", live}}, true, live},
        {"automatic, by its extension", at, {{kStation, "0", live + ".mp3"}}, true, live + ".mp3"},
        {"automatic, asked what it is", at, {{kStation, "0", live}}, true, live},
        {"an unknown kind plays as Windows Media", at, {{kStation, "x", live}}, true, live},
        {"RealPlayer", at, {{kStation, "1", live}}, false, live},
        {"Flash", at, {{kStation, "3", live + ".flv"}}, false, live + ".flv"},
        {"a page of its own", at, {{kStation, "6", live}}, false, live},
        {"a stream in a page", at, {{kStation, "5", live + "->http://p.example/"}}, false, live},
        {"a play list fetched first", at, {{kStation, "2", live + ".asx"}}, false, live + ".asx"},
        {"an address read from a page",
         at,
         {{kStation, "0", live + "?cf=live.asx"}},
         false,
         "mms://m.example/live.asx"},
        {"no video", at, {{kStation, "2", live + "?novideo"}}, true, live},
        {"the first of several", at, {{kStation, "2", live + "||http://b.example/"}}, true, live},
        {"a system station", "CurPlayID=7\n", {{7, "2", live}}, true, live},
        {"an empty first entry", at, {{kStation, "2", "||" + live}}, false, ""},
        {"out-of-range volume and balance",
         at + "Volume=140\nBalance=1000\n",
         {{kStation, "2", live}},
         true,
         live},
        {"below the range", at + "Volume=-5\nBalance=-300\n", {{kStation, "2", live}}, true, live},
        {"a station that is gone", "CurPlayID=100002\n", {{kStation, "2", live}}, false, ""},
        {"an id that is not a number",
         "CurPlayID=fm\nCurUserUrl=2," + user + "\n",
         {{kStation, "2", live}},
         false,
         user},
        {"an address of the user's", "CurPlayID=0\nCurUserUrl=2," + user + "\n", {}, false, user},
        {"the play list", "CurPlayID=-1\n", {{kStation, "2", live}}, false, ""},
    };
    for (const Row& r : rows) {
        for (const bool autoPlay : {true, false}) {
            const std::string settings = "[Language]\nCurLng=eng\n[Player]\n" + r.player +
                                         "[Options]\nAutoPlay=" + (autoPlay ? "1" : "0") + "\n";
            test::ControllerRig rig;
            for (const Station& s : r.stations) rig.store.Add(s.id, s.kind, s.urls);
            test::WriteBytes(GetUserIniFileName(), settings);
            Registry registry(Registry::DefaultStoreFile());
            const std::optional<TStartPlan> early = PlanEarlyPlay(
                IniFile(GetUserIniFileName()), rig.store,
                [&registry](TEngineClass e) { return PlayerNetSettings(e, registry); });
            const std::optional<Opened> opened = NormalStart(rig, early);
            const std::string what = std::string(r.what) + (autoPlay ? "" : ", AutoPlay off");

            EXPECT_EQ(early.has_value(), r.early && autoPlay) << what;
            EXPECT_EQ(opened ? opened->stream : "", autoPlay ? r.opens : "") << what;
            if (!early) {
                EXPECT_EQ(opened ? opened->claimed : 0, 0u) << what;
                continue;
            }
            ASSERT_TRUE(opened) << what;
            EXPECT_EQ(opened->claimed, early->Ticket) << what << ": the stream was not taken over";
            EXPECT_EQ(opened->kind, early->Open.Address.Kind) << what;
            EXPECT_EQ(opened->stream, early->Open.Address.StreamUrl) << what;
            EXPECT_EQ(opened->page, early->Open.Address.PageUrl) << what;
            EXPECT_EQ(opened->sound, early->Open.Sound) << what;
        }
    }
}

// The settings or the station tables changed between the early start and the program's own (or
// the plan handed over is not this start's): the first open takes over no stream begun for
// another station, another address or another plan, and opens its own.
TEST_F(StartAgreement, TheProgramsStartTakesOverNoStreamBegunForAnotherOpen)
{
    const std::string live = "http://radio.example/live";
    const std::string other = "http://radio.example/other";
    struct Row {
        const char* what;
        std::string player;  // [Player] lines of the program's start
        std::string urls;    // the station's addresses at the program's start
        int otherStation;    // another station with the early address, or 0
    };
    const Row rows[] = {
        {"another station", "CurPlayID=100002\nVolume=35\n", live, 100002},
        {"another address", "CurPlayID=100001\nVolume=35\n", other + "||" + live, 0},
        {"another plan", "CurPlayID=100001\nVolume=60\n", live, 0},
    };
    const auto settings = [](const std::string& player) {
        return "[Language]\nCurLng=eng\n[Player]\n" + player + "[Options]\nAutoPlay=1\n";
    };
    for (const Row& r : rows) {
        test::ControllerRig rig;
        Registry registry(Registry::DefaultStoreFile());
        const auto net = [&registry](TEngineClass e) { return PlayerNetSettings(e, registry); };
        // What the early start planned: station 100001 at its first address, at volume 35.
        test::WriteBytes(GetUserIniFileName(), settings("CurPlayID=100001\nVolume=35\n"));
        test::MemoryStationStore before;
        before.Add(kStation, "2", live);
        const std::optional<TStartPlan> early =
            PlanEarlyPlay(IniFile(GetUserIniFileName()), before, net);
        ASSERT_TRUE(early) << r.what;

        rig.store.Add(kStation, "2", r.urls);
        if (r.otherStation) rig.store.Add(r.otherStation, "2", live);
        test::WriteBytes(GetUserIniFileName(), settings(r.player));
        const std::optional<Opened> opened = NormalStart(rig, early);
        ASSERT_TRUE(opened) << r.what;
        EXPECT_EQ(opened->claimed, 0u) << r.what << ": a stream begun for another open was taken";
    }
}
