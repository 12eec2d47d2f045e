// The web-page engine: templates, pages, the media object taken from a page and its poll, with
// the page engine offscreen, real libmpv (null outputs, or the suite's sound server where the
// sound itself is checked) and the loopback HTTP server.
#include "engines/WebPlayerU.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <signal.h>

#include <algorithm>
#include <iterator>
#include <memory>

#include "browser/WebHost.h"
#include "platform/QtDispatcher.h"
#include "support/TempDir.h"
#include "support/media/LiveStation.h"
#include "support/media/WavTone.h"
#include "support/net/LoopbackHttpServer.h"
#include "support/qt/QtWait.h"

using namespace sorvel;
using sorvel::test::HttpExchange;
using sorvel::test::HttpRoute;
using sorvel::test::LoopbackHttpServer;
using sorvel::test::WaitFor;

namespace {

// The burst below is worked out from this rate: 8 seconds at 8000 samples a second is 64000
// samples, which makes 128 kB at two bytes each. A lower rate needs a longer burst to fill the
// same probe.
constexpr int kRate = 8000;
test::LiveStation Station()
{
    test::LiveStation station;
    station.rate = kRate;
    station.burstSeconds = 8;  // at this low rate, the 128 kB the player probes before it plays
    return station;
}
const test::LiveStation kStation = Station();

const char* const kWmpClass = "clsid:6BF52A52-394A-11D3-B153-00C04F79FAA6";
const char* const kRealClass = "clsid:CFCDAA03-8BE4-11cf-B84B-0020AFBBCCFA";

// The address goes into the markup unescaped. Passing "%URL%" makes a template for WriteTemplate,
// and passing a real address makes a finished page that the test server can send.
std::string ObjectPage(const char* classId, const std::string& url, bool autoStart)
{
    return std::string("<html><body><object classid=\"") + classId +
           "\"><param name=\"URL\" value=\"" + url + "\"><param name=\"autoStart\" value=\"" +
           (autoStart ? "true" : "false") + "\"></object></body></html>";
}

// Fields not set here keep the defaults of HttpRoute, so a test can change the result further, as
// the stalled page does with stallAfterHeaders.
HttpRoute Html(std::string body, int status = 200)
{
    HttpRoute r;
    r.status = status;
    r.body = std::move(body);
    r.contentType = "text/html";
    return r;
}

// A RealPlayer object whose states the test sets.
struct FakeRealAudio final : IRealAudio {
    // Held by shared_ptr on both sides, so the test can set states and read counters whether or
    // not the player has made its object yet, and still after it has freed it. The -1 in the
    // volumes means that none was set.
    struct Shared {
        std::string source;
        bool autoStart = true;
        int state = 0;
        int plays = 0;
        int volume = -1;
        int volumeAtSource = -1;  // what it was given before its source
    };
    explicit FakeRealAudio(std::shared_ptr<Shared> s) : s_(std::move(s)) {}
    void SetSource(const std::string& url) override
    {
        // The volume is copied at this moment because a later SetVolume would hide the order: if
        // the source came first, volumeAtSource would stay -1.
        s_->source = url;
        s_->volumeAtSource = s_->volume;
    }
    bool GetAutoStart() override { return s_->autoStart; }
    void SetAutoStart(bool value) override { s_->autoStart = value; }
    int GetPlayState() override { return s_->state; }
    // Counting is all it does. The play state stays as the test left it, so a play command never
    // turns into a report by itself.
    void DoPlay() override { ++s_->plays; }
    void DoPause() override {}
    void DoNextItem() override {}
    void DoPrevItem() override {}
    int GetPosition() override { return 0; }
    void SetPosition(int) override {}
    // Compared with the player's Duration once the object reports playing.
    int GetLength() override { return 90000; }
    void SetVolume(int value) override { s_->volume = value; }
    void SetMute(bool) override {}
    int GetBandwidthCurrent() override { return 0; }
    int GetBandwidthAverage() override { return 0; }
    int GetBufferingTimeElapsed() override { return 0; }
    int GetBufferingTimeRemaining() override { return 0; }
    std::shared_ptr<Shared> s_;
};

// Reports are collected in states in the order they arrive, and most checks count or compare that
// list. The player is declared last, so it would be destroyed before the frame, dispatcher and
// server it works with even without the reset in TearDown.
struct WebPlayerTest : testing::Test {
    LoopbackHttpServer server;
    QtDispatcher dispatcher;
    QWidget frame;
    test::TempDir scripts;
    std::shared_ptr<FakeRealAudio::Shared> real = std::make_shared<FakeRealAudio::Shared>();
    std::vector<int> states;
    std::unique_ptr<TWebPlayer> player;

    void SetUp() override
    {
        server.SetHandler("/live", [](HttpExchange& ex) { test::ServeLiveStation(ex, kStation); });
        frame.resize(320, 240);
        frame.show();
    }
    // realObject: the program's own RealPlayer object rather than the fake.
    // ao: "pulse" plays into the suite's sound server.
    void Make(char kind, const std::string& scriptFolder, int pageTimeoutMs = 15000,
              bool realObject = false, const char* ao = "null")
    {
        // The new player is built before the assignment frees the old one, so for a moment a test
        // that calls Make in a loop has two players that report into states.
        player =
            MakePlayer(kind, scriptFolder, pageTimeoutMs, realObject ? nullptr : real, states, ao);
    }
    // A player whose RealPlayer object is the fake over fakeReal (none: the program's own); its
    // reports go to reports.
    std::unique_ptr<TWebPlayer> MakePlayer(char kind, const std::string& scriptFolder,
                                           int pageTimeoutMs,
                                           std::shared_ptr<FakeRealAudio::Shared> fakeReal,
                                           std::vector<int>& reports, const char* ao = "null")
    {
        WebPlayerOptions options;
        options.wmp.ao = ao;
        options.wmp.vo = "null";
        // A default settings object keeps any stored proxy or buffer time out of the tests.
        options.wmp.netSettings = [] { return MpvNetSettings{}; };
        if (fakeReal)
            options.makeRealAudio = [fakeReal](QWidget*) {
                // The lambda holds its own reference to the shared state, so every object this
                // player makes writes to the same counters the test reads.
                return std::make_unique<FakeRealAudio>(fakeReal);
            };
        options.scriptFolder = scriptFolder;
        options.pageTimeoutMs = pageTimeoutMs;
        auto made = std::make_unique<TWebPlayer>(&frame, dispatcher, std::move(options));
        // The kind selects the template file, for example '5' for svfl5.dat in the script folder,
        // so it has to be set before Open.
        made->Kind = kind;
        made->show();
        // The list is captured by reference and must outlive the player, or the callback must be
        // cleared first.
        made->OnStateChange = [&reports](TPlayer*, int state) { reports.push_back(state); };
        return made;
    }
    void WriteTemplate(char kind, const std::string& page)
    {
        // XorString is its own inverse, so scrambling the plain page with kTemplateKey gives the
        // form in which the player expects to find it. The file is used only if the player is made
        // with scripts.Path().
        scripts.Write(std::string("svfl") + kind + ".dat", XorString(page, kTemplateKey));
    }
    bool Reached(int state, int ms = 15000)
    {
        // This searches the whole history, not just the last report. A state that was reached
        // earlier satisfies it at once, so a test that waits for the same state again has to clear
        // states first.
        return WaitFor([&] { return std::count(states.begin(), states.end(), state) > 0; }, ms);
    }
    int Requests(const std::string& path) const
    {
        int n = 0;
        // The target is compared whole, query included, so a request for "/live?a=1" is not
        // counted under "/live".
        for (const auto& r : server.Requests()) n += r.target == path;
        return n;
    }
    bool Requested(const std::string& path) const { return Requests(path) > 0; }
    // Lets late reports arrive before checking that none came.
    void Settle(int ms = 500)
    {
        // The condition is never true, so WaitFor uses up the full time and its result has no
        // meaning here.
        WaitFor([] { return false; }, ms);
    }
    int Count(int state) const
    {
        return static_cast<int>(std::count(states.begin(), states.end(), state));
    }
    void TearDown() override
    {
        // The callback goes first, so that nothing reported during destruction is recorded. The
        // player may be null already, since a test can free it itself.
        if (player) player->OnStateChange = nullptr;
        player.reset();
    }
};

TEST(WebPlayerRules, XorStringScramblesAndUnscrambles)
{
    // The page has 21 bytes against a key of four, and it ends in control characters, so the round
    // trip covers more than one key length and more than printable text.
    const std::string page = "<html>%URL%</html>\r\n\x01";
    EXPECT_NE(XorString(page, "vatu"), page);
    EXPECT_EQ(XorString(XorString(page, "vatu"), "vatu"), page);
    EXPECT_EQ(XorString(page, ""), page);
}

TEST(WebPlayerRules, ShippedTemplatesHoldOnePlaceholderAndTheirObject)
{
    struct Case {
        char kind;
        TWebMediaKind object;
    };
    const Case cases[] = {{'4', TWebMediaKind::RealPlayer},
                          {'5', TWebMediaKind::WindowsMedia},
                          {'6', TWebMediaKind::None}};
    for (const Case& c : cases) {
        // The shipped files are stored scrambled, and the same call that scrambles a page restores
        // it.
        const std::string page = XorString(
            test::ReadBytes(std::string(SORVEL_SHIPPED_SCRIPT) + "svfl" + c.kind + ".dat"),
            kTemplateKey);
        // A file that is missing or was scrambled with another key fails here, before the searches
        // below give confusing results.
        ASSERT_NE(page.find("<html>"), std::string::npos) << c.kind;
        const size_t first = page.find("%URL%");
        EXPECT_NE(first, std::string::npos) << c.kind;
        // The second search starts one character after the first match, so it finds only another
        // placeholder. Only the first one is replaced on opening, and a second would remain in the
        // page as text.
        EXPECT_EQ(page.find("%URL%", first + 1), std::string::npos) << c.kind;
        const size_t id = page.find("classid=\"");
        const TWebMediaKind found =
            id == std::string::npos
                ? TWebMediaKind::None
                : MediaKindOfClassId(page.substr(id + 9, page.find('"', id + 9) - id - 9));
        EXPECT_EQ(found, c.object) << c.kind;
    }
}

TEST(WebPlayerRules, MediaObjectsAreKnownByClassIdAndAddress)
{
    struct Case {
        const char* classId;
        TWebMediaKind kind;
    };
    // The second row mixes an upper-case prefix with lower-case digits, so the comparison must
    // ignore case. A well-formed id of some other object gives None, as does an empty one.
    const Case cases[] = {
        {"clsid:6BF52A52-394A-11D3-B153-00C04F79FAA6", TWebMediaKind::WindowsMedia},
        {"CLSID:22d6f312-b0f6-11d0-94ab-0080c74c7e95", TWebMediaKind::WindowsMedia},
        {"clsid:CFCDAA03-8BE4-11cf-B84B-0020AFBBCCFA", TWebMediaKind::RealPlayer},
        {"clsid:D27CDB6E-AE6D-11cf-96B8-444553540000", TWebMediaKind::None},
        {"6BF52A52-394A-11D3-B153-00C04F79FAA6", TWebMediaKind::None},  // no "clsid:" before it
        {"", TWebMediaKind::None},
    };
    for (const Case& c : cases) EXPECT_EQ(MediaKindOfClassId(c.classId), c.kind) << c.classId;

    // The address can also come from a "filename" parameter, and the blanks around it are removed.
    // For automatic start, "0" means off.
    WebMediaObjectInfo old{kWmpClass, "", {{"filename", " mms://a/b "}, {"autostart", "0"}}};
    EXPECT_EQ(MediaObjectAddress(old), "mms://a/b");
    EXPECT_FALSE(MediaObjectAutoStart(old));
    // With no parameters at all there is no address, yet automatic start counts as on, so only an
    // explicit value turns it off.
    WebMediaObjectInfo bare{kWmpClass, "", {}};
    EXPECT_EQ(MediaObjectAddress(bare), "");
    EXPECT_TRUE(MediaObjectAutoStart(bare));
}

TEST_F(WebPlayerTest, ShippedWindowsMediaTemplatePlaysTheStream)
{
    Make('5', SORVEL_SHIPPED_SCRIPT);
    // The address lands in an attribute: its quote and ampersand arrive as they were sent.
    const std::string url = server.Url("/live?a=\"1\"&b=2");
    player->Open(url);
    ASSERT_TRUE(Reached(psPlaying)) << states.size();
    ASSERT_NE(player->WmpObject(), nullptr);
    EXPECT_EQ(player->WmpObject()->URL(), url);
    // Playing must be the last report as well as a past one, so a stop or buffering that follows
    // it would be noticed.
    EXPECT_EQ(states.back(), psPlaying);
    EXPECT_EQ(std::count(states.begin(), states.end(), psError), 0);

    player->Stop();
    // The media object is gone as soon as Stop returns, while the blank page loads later and has
    // to be waited for.
    EXPECT_EQ(player->WmpObject(), nullptr);
    EXPECT_TRUE(WaitFor([&] { return player->Browser()->LocationURL() == "about:blank"; }));
}

TEST_F(WebPlayerTest, ObjectWithoutAutoStartIsStartedByThePoll)
{
    // The object is told not to start by itself, so reaching psPlaying means that the player
    // started it.
    WriteTemplate('5', ObjectPage(kWmpClass, "%URL%", false));
    Make('5', scripts.Path());
    player->Open(server.Url("/live"));
    ASSERT_TRUE(Reached(psPlaying));
}

TEST_F(WebPlayerTest, RealPlayerObjectStatesBecomeReports)
{
    WriteTemplate('4', ObjectPage(kRealClass, "%URL%", false));
    Make('4', scripts.Path());
    // Set before Open, when no object exists yet, so the player has to remember the value and hand
    // it to the object before the source.
    player->SetVolume(40);
    const std::string url = server.Url("/real");
    player->Open(url);
    ASSERT_TRUE(WaitFor([&] { return player->RealObject() != nullptr; }));
    EXPECT_EQ(real->source, url);
    EXPECT_EQ(real->volumeAtSource, 40) << "heard at its own volume before it plays";
    // Automatic start off: the next tick plays it.
    EXPECT_TRUE(WaitFor([&] { return real->plays > 0; }, 1000));

    struct Step {
        int objectState;
        int report;
    };
    // Each step differs from the state before it, so the poll has a change to see. The -1 in the
    // last row is this table's mark for a state that gives no report.
    const Step steps[] = {{1, psConnecting}, {2, psBuffering}, {3, psPlaying},
                          {4, psPaused},     {0, psStopped},   {7, -1}};
    for (const Step& s : steps) {
        states.clear();
        real->state = s.objectState;
        if (s.report < 0) {
            WaitFor([] { return false; }, 300);  // a few ticks: nothing to report
            EXPECT_TRUE(states.empty()) << s.objectState;
            continue;
        }
        ASSERT_TRUE(Reached(s.report, 3000)) << s.objectState;
        // The object stays in the state over several ticks, but only the change is reported:
        // holding state 3 gives one psPlaying, not one per tick.
        EXPECT_EQ(states.size(), 1u) << s.objectState;
        if (s.report == psPlaying) {
            EXPECT_EQ(player->Duration, 90000);
            EXPECT_EQ(real->volume, 40);  // applied again as it starts
        }
    }
}

TEST_F(WebPlayerTest, ObjectWhoseStreamFailsEndsInError)
{
    Make('5', SORVEL_SHIPPED_SCRIPT);
    player->Open(server.Url("/no-such-stream"));
    ASSERT_TRUE(Reached(psError));
    // The poll goes on after the failure, so the count also shows that the error is not repeated
    // up to this point.
    EXPECT_EQ(std::count(states.begin(), states.end(), psError), 1);
    EXPECT_EQ(std::count(states.begin(), states.end(), psPlaying), 0);
}

TEST_F(WebPlayerTest, FreedWhileItsPageLoadsItReportsNothing)
{
    Make('5', SORVEL_SHIPPED_SCRIPT);
    player->Open(server.Url("/live"));
    // The callback is still set here, unlike in TearDown, so a late report from the unfinished
    // load would land in states and fail the check.
    player.reset();
    EXPECT_FALSE(WaitFor([&] { return !states.empty(); }, 500));
}

TEST_F(WebPlayerTest, TemplatesWithoutPlaceholderReportIt)
{
    WriteTemplate('5', "<html><body>no address here</body></html>");
    // The address itself can be loaded, so the expected report can only be caused by the template.
    server.SetRoute("/page.html", Html("<html><body>a page</body></html>"));
    for (const char kind : {'5', '6'}) {  // without one, and with no file at all
        states.clear();
        Make(kind, scripts.Path());
        player->Open(server.Url("/page.html"));
        EXPECT_TRUE(Reached(psNoUrlInTemplate, 3000)) << kind;
    }
}

TEST_F(WebPlayerTest, OnlyTheFirstPlaceholderTakesTheAddress)
{
    // The first placeholder is in the title, where OnTitleChange shows what replaced it. The
    // second is in the body and is read by script.
    WriteTemplate('6', "<html><head><title>%URL%</title></head><body id=b>%URL%</body></html>");
    Make('6', scripts.Path());
    std::string title;
    player->Browser()->OnTitleChange = [&](TWebHost*, const std::string& t) { title = t; };
    const std::string url = server.Url("/x?a=1&b=2");
    player->Open(url);
    // The title equals the address with its plain ampersand, so whatever escaping the insertion
    // does is undone when the page is parsed.
    ASSERT_TRUE(WaitFor([&] { return title == url; })) << title;
    std::string body;
    // The script's result arrives through a callback after this call returns. The callback writes
    // to a local variable, so the test waits for it before going on.
    player->Browser()->Page()->runJavaScript(
        "document.body.textContent", QWebEngineScript::ApplicationWorld,
        [&](const QVariant& v) { body = v.toString().toStdString(); });
    ASSERT_TRUE(WaitFor([&] { return !body.empty(); }));
    EXPECT_EQ(body, "%URL%");
}

TEST_F(WebPlayerTest, PageAddressIsOpenedWithoutTemplate)
{
    // No template exists: a page given by "->" never needs one. Its object names the stream
    // relative to the page.
    server.SetRoute("/station.html", Html(ObjectPage(kWmpClass, "/live", true)));
    Make('6', scripts.Path());
    player->SetPage(server.Url("/station.html"));
    // This address is not on the test server. Playing therefore shows that the page from SetPage
    // was opened and its object supplied the stream.
    player->Open("http://127.0.0.1:9/stream");
    ASSERT_TRUE(Reached(psPlaying));
    EXPECT_TRUE(Requested("/station.html"));
    EXPECT_EQ(std::count(states.begin(), states.end(), psNoUrlInTemplate), 0);
    // The page says only "/live", and the object receives the full address, resolved against the
    // page's own.
    EXPECT_EQ(player->WmpObject()->URL(), server.Url("/live"));
}

TEST_F(WebPlayerTest, OpenThatNeverPlaysEndsInError)
{
    HttpRoute stalled = Html("<html><body>never sent</body></html>");
    stalled.stallAfterHeaders = true;
    server.SetRoute("/stalled.html", stalled);
    server.SetRoute("/gone.html", Html("<html>gone</html>", 404));
    server.SetRoute("/plain.html", Html("<html><body>no player here</body></html>"));
    // A file that would play: a page from the network may still not name it.
    const std::string tone = scripts.Write("tone.wav", test::WavFile(8000, 3000));
    server.SetRoute("/file.html", Html(ObjectPage(kWmpClass, "file://" + tone, true)));
    // Four ways to get no playback: a body that never comes, an error status, a page without a
    // media object, and an object whose address is not allowed.
    for (const char* path : {"/stalled.html", "/gone.html", "/plain.html", "/file.html"}) {
        states.clear();
        // The short bound of 1500 ms keeps the four rounds quick, and the 8000 ms wait below
        // leaves ample room above it.
        Make('6', scripts.Path(), 1500);
        player->SetPage(server.Url(path));
        player->Open("http://127.0.0.1:9/stream");
        EXPECT_TRUE(Reached(psError, 8000)) << path;
        Settle();
        // Comparing the whole list rules out both a second error and any connecting or stopped
        // report before it.
        EXPECT_EQ(states, std::vector<int>{psError}) << path;
        EXPECT_EQ(player->WmpObject(), nullptr) << path;
    }
}

// An open that ends before it plays, whichever way, gives one report: the bound that would end an
// open that never plays does not add an error later. The bound is the program's own, far above
// the slowest page load; the opens run side by side, so one wait past it serves them all.
TEST_F(WebPlayerTest, FinalStateBeforePlayingEndsTheOpen)
{
    WriteTemplate('4', ObjectPage(kRealClass, "%URL%", true));
    struct Case {
        const char* name;
        char kind;  // '5' has no template here
        int objectState;
        bool objectFails;
        int report;
    };
    // The "error" row keeps state 1, the state the object already has, so OnError is the only
    // thing that ends that open.
    const Case cases[] = {
        {"stopped", '4', 0, false, psStopped},
        {"error", '4', 1, true, psError},
        {"no template", '5', 0, false, psNoUrlInTemplate},
    };
    // Each open has its own object state and report list, so side-by-side players cannot mix their
    // results. The player is declared last and is destroyed before the list its callback writes
    // to, also when an ASSERT leaves early.
    struct Opening {
        std::shared_ptr<FakeRealAudio::Shared> real = std::make_shared<FakeRealAudio::Shared>();
        std::vector<int> reports;
        std::unique_ptr<TWebPlayer> player;
        bool Reached(int state) const
        {
            return std::count(reports.begin(), reports.end(), state) > 0;
        }
    };
    Opening opens[std::size(cases)];
    QElapsedTimer sinceOpen;
    // Started before the first open, so the elapsed time is slightly more than the age of the
    // later ones. The extra second in the Settle call covers that difference.
    sinceOpen.start();
    for (size_t i = 0; i < std::size(cases); ++i) {
        Opening& o = opens[i];
        // Set before the player exists, so the first state the poll reads is 1 and psConnecting
        // comes ahead of the final report.
        o.real->state = 1;  // contacting
        o.player = MakePlayer(cases[i].kind, scripts.Path(), kPageFetchMs, o.real, o.reports);
        o.player->Open(server.Url("/live"));
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        Opening& o = opens[i];
        if (c.kind == '4') {
            ASSERT_TRUE(WaitFor([&] { return o.player->RealObject() != nullptr; }, 60000))
                << c.name;
            // The final state is set only after psConnecting was seen. Set earlier, it could
            // replace state 1 between two ticks, and the expected list of two reports would not
            // match.
            ASSERT_TRUE(WaitFor([&] { return o.Reached(psConnecting); })) << c.name;
            o.real->state = c.objectState;
            if (c.objectFails) o.player->RealObject()->OnError();
        }
        EXPECT_TRUE(WaitFor([&] { return o.Reached(c.report); })) << c.name;
    }
    // Only the rest of the bound is waited for: if the checks above took 3000 ms, this waits
    // kPageFetchMs - 2000 ms.
    Settle(kPageFetchMs + 1000 - static_cast<int>(sinceOpen.elapsed()));  // past the bound
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::vector<int> expected =
            c.kind == '4' ? std::vector<int>{psConnecting, c.report} : std::vector<int>{c.report};
        EXPECT_EQ(opens[i].reports, expected) << c.name;
        // TearDown clears only the fixture's own player, so these are detached here before they
        // are destroyed.
        opens[i].player->OnStateChange = nullptr;
    }
}

TEST_F(WebPlayerTest, RealPlayerObjectThatFailsReportsOnceAndIsNotPlayedAgain)
{
    // With false the first play comes from the poll, with true from the object itself. Neither way
    // may lead to another play after the failure.
    for (const bool autoStart : {false, true}) {
        WriteTemplate('4', ObjectPage(kRealClass, "%URL%", autoStart));
        states.clear();
        server.ClearRequests();
        Make('4', scripts.Path(), 15000, true);
        player->Open(server.Url("/missing.ra"));
        EXPECT_TRUE(Reached(psError)) << autoStart;
        Settle(1500);  // fifteen ticks of the poll
        EXPECT_EQ(Count(psError), 1) << autoStart;
        // One attempt may ask for the file more than once, but a poll that played again on its
        // ticks would go well past two.
        EXPECT_LE(Requests("/missing.ra"), 2) << autoStart;
    }
}

TEST_F(WebPlayerTest, PageEngineProcessThatDiesFailsTheOpenOnly)
{
    server.SetRoute("/station.html", Html(ObjectPage(kWmpClass, "/live", true)));
    Make('6', scripts.Path());
    player->SetPage(server.Url("/station.html"));
    player->Open("http://127.0.0.1:9/stream");
    ASSERT_TRUE(Reached(psPlaying));
    // The process id has to be positive before it is passed to kill, where zero or a negative
    // number addresses whole groups of processes.
    const qint64 pid = player->Browser()->Page()->renderProcessPid();
    ASSERT_GT(pid, 0);
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    EXPECT_TRUE(Reached(psError));
    // The next open starts the page engine's process again.
    states.clear();
    // The page is not set again, so its address must survive the failure. Without the clear above,
    // the psPlaying of the first open would satisfy the wait at once.
    player->Open("http://127.0.0.1:9/stream");
    EXPECT_TRUE(Reached(psPlaying));
}

}  // namespace
