// The Windows Media engine over real libmpv (null outputs) against a loopback HTTP server.
#include "engines/WMPlayerU.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>

#include "engines/EngineFixture.h"
#include "platform/QtDispatcher.h"
#include "platform/media/DetachedTasks.h"
#include "support/media/LiveStation.h"
#include "support/media/NullOutputs.h"
#include "support/media/WavTone.h"
#include "support/net/LoopbackHttpServer.h"
#include "support/qt/QtWait.h"

using namespace sorvel;
using sorvel::test::HttpExchange;
using sorvel::test::HttpRoute;
using sorvel::test::LoopbackHttpServer;

namespace {

constexpr int kRate = 8000;

// A station with ICY headers and a stream title. Its burst is 8 s: at this low rate that is the
// 128 kB the player probes before it plays.
const test::LiveStation kIcyStation{kRate, 8, "Loopback FM", "Loopback Song"};

// Serves a 500 ms tone for whole runs, a 4 s tone that leaves time to pause and resume, and a
// station that goes on. The player made here has the default options; a test that needs others
// calls UsePlayer again with its own.
struct WMPlayerTest : test::EngineFixture<TWMPlayer> {
    void SetUp() override
    {
        server.SetRoute("/tone.wav", Route(test::WavFile(kRate, 500), "audio/wav"));
        server.SetRoute("/long.wav", Route(test::WavFile(kRate, 4000), "audio/wav"));
        server.SetHandler("/station",
                          [](HttpExchange& ex) { test::ServeLiveStation(ex, kIcyStation); });
        UsePlayer(Options());
    }
};

}  // namespace

TEST_F(WMPlayerTest, AFilePlaysThroughItsStatesToTheEnd)
{
    player->SetBalance(-40);  // the pan filter must not disturb playing
    player->Open(server.Url("/tone.wav"));
    ASSERT_TRUE(WaitForState(psStopped));
    EXPECT_EQ(states, (std::vector<int>{psConnecting, psOpening, psMediaOpen, psBuffering,
                                        psPlaying, psMediaEnded, psStopped}));
    EXPECT_EQ(player->URL, server.Url("/tone.wav"));
    EXPECT_EQ(player->Title, "tone");  // no title in the file: its name
    EXPECT_NEAR(player->Duration, 500, 50);
}

TEST_F(WMPlayerTest, AFailureGivesExactlyOneErrorAndNoStop)
{
    std::string refused;
    {
        // The server is gone at the end of this block, which leaves an address whose port was just
        // in use and no longer listens.
        LoopbackHttpServer gone;
        refused = gone.Url("/tone.wav");
    }
    // Two ways to fail: the server answers but has no such file, or nothing accepts the connection
    // at all.
    for (const std::string& url : {server.Url("/missing.wav"), refused}) {
        states.clear();
        player->Open(url);
        ASSERT_TRUE(WaitForState(psError)) << url;
        // Leaves time for a second error or a late stop to arrive before the counts are taken.
        Settle();
        EXPECT_EQ(Count(psError), 1) << url;
        EXPECT_EQ(Count(psStopped), 0) << url;
        EXPECT_EQ(Count(psPlaying), 0) << url;
    }
}

TEST_F(WMPlayerTest, AStationShowsItsNameAndBitRateAndKeepsPlaying)
{
    player->Open(server.Url("/station"));
    ASSERT_TRUE(WaitForState(psPlaying));
    EXPECT_EQ(player->Title, "Loopback FM");
    EXPECT_EQ(player->Duration, 0);  // live
    // Waited for instead of read once, since the bit rate need not be known yet when playing is
    // reported.
    EXPECT_TRUE(WaitFor([&] { return player->GetBitRate() > 0; }));
    EXPECT_TRUE(WaitFor([&] { return player->GetPosition() > 1500; }));
    EXPECT_EQ(Count(psMediaEnded) + Count(psStopped) + Count(psError), 0);
    EXPECT_TRUE(player->IsPlaying());
}

TEST_F(WMPlayerTest, PlayListsPlayTheirEntry)
{
    const std::string entry = server.Url("/tone.wav");
    server.SetRoute("/list.m3u",
                    Route("#EXTM3U\n#EXTINF:-1,Tone\n" + entry + "\n", "audio/x-mpegurl"));
    // The entry is relative and has to be resolved against the list's own address, giving
    // /tone.wav on the same server.
    server.SetRoute("/list.asx", Route("<asx version=\"3.0\"><entry><ref href=\"tone.wav\"/>"
                                       "</entry></asx>",
                                       "video/x-ms-asf"));
    server.SetRoute("/ref.wax", Route("[Reference]\r\nRef1=" + entry + "\r\n", "audio/x-ms-wax"));
    // A list named by a Windows Media address is fetched over HTTP from the same server.
    const std::string mmsList = "mms://" + server.Url("/list.asx").substr(7);
    for (const std::string& list :
         {server.Url("/list.m3u"), server.Url("/list.asx"), server.Url("/ref.wax"), mmsList}) {
        states.clear();
        player->Open(list);
        ASSERT_TRUE(WaitForState(psStopped)) << list;
        // One playing state and one end for each list: the list itself must not be reported as a
        // medium of its own.
        EXPECT_EQ(Count(psPlaying), 1) << list;
        EXPECT_EQ(Count(psMediaEnded), 1) << list;
        EXPECT_EQ(Count(psError), 0) << list;
    }
}

TEST_F(WMPlayerTest, OpeningAnotherAddressReportsNoStopForTheOldOne)
{
    player->Open(server.Url("/station"));
    ASSERT_TRUE(WaitForState(psPlaying));
    // What follows belongs to the second open. The station does not end by itself, so an end or
    // stop reported for it would show up as an extra entry in the exact sequence below.
    const size_t mark = states.size();
    player->Open(server.Url("/tone.wav"));
    ASSERT_TRUE(WaitForState(psStopped, mark));
    const std::vector<int> after(states.begin() + mark, states.end());
    EXPECT_EQ(after, (std::vector<int>{psConnecting, psOpening, psMediaOpen, psBuffering, psPlaying,
                                       psMediaEnded, psStopped}));
}

TEST_F(WMPlayerTest, WhileAListIsFetchedTheOldMediaStaysSilent)
{
    // Holds the list's text back until the test releases it. The future is a shared one because
    // the fetch function must be copyable, which a plain future would prevent.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    WmpControlOptions options = Options();
    // The fetch has to run off the test's thread: if Open waited for it, the release below would
    // not be reached.
    options.fetchText = [released](const std::string& url) {
        released.wait();
        return PlayListTextFetcher()(url);
    };
    UsePlayer(std::move(options));
    server.SetRoute("/list.asx",
                    Route("<asx><entry><ref href=\"tone.wav\"/></entry></asx>", "video/x-ms-asf"));
    player->Open(server.Url("/tone.wav"));
    ASSERT_TRUE(WaitForState(psPlaying));
    const size_t mark = states.size();
    player->Open(server.Url("/list.asx"));
    // The old tone lasts 500 ms in all, so it runs out during this wait, and its end must not be
    // reported.
    Settle(1000);  // longer than the old tone has left to play
    release.set_value();
    ASSERT_TRUE(WaitForState(psStopped, mark));
    const std::vector<int> after(states.begin() + mark, states.end());
    // The sequence starts at the mark, so an end or stop of the old tone would stand in front of
    // psConnecting or among the states after it.
    EXPECT_EQ(after, (std::vector<int>{psConnecting, psOpening, psMediaOpen, psBuffering, psPlaying,
                                       psMediaEnded, psStopped}));
}

TEST_F(WMPlayerTest, PausesAndResumesAndStops)
{
    player->Open(server.Url("/long.wav"));
    ASSERT_TRUE(WaitForState(psPlaying));
    EXPECT_TRUE(player->IsPlaying());
    player->Pause();
    ASSERT_TRUE(WaitForState(psPaused));
    EXPECT_FALSE(player->IsPlaying()) << "pause is not available while paused";
    // Taken after the pause, so that the psPlaying from before it does not satisfy the next wait.
    const size_t mark = states.size();
    player->Play();
    ASSERT_TRUE(WaitForState(psPlaying, mark));
    player->Stop();
    ASSERT_TRUE(WaitForState(psStopped, mark));
    Settle();
    // Counted over the whole history, so neither pausing nor resuming may have reported a stop.
    // The missing psMediaEnded tells a requested stop from a medium that ran out, which is why the
    // tone must be longer than these steps.
    EXPECT_EQ(Count(psStopped), 1);
    EXPECT_EQ(Count(psMediaEnded), 0);
}

TEST_F(WMPlayerTest, AStreamUnderAListsNameFailsOnceInsteadOfConnectingForEver)
{
    WmpControlOptions options = Options();
    // The station's answer does not end by itself, so the fetch has to be given up by its limit; a
    // short one keeps the test quick.
    options.fetchText = PlayListTextFetcher(1000);
    UsePlayer(std::move(options));
    server.SetHandler("/live.asx",
                      [](HttpExchange& ex) { test::ServeLiveStation(ex, kIcyStation); });
    player->Open(server.Url("/live.asx"));
    ASSERT_TRUE(WaitForState(psError));
    Settle();
    EXPECT_EQ(Count(psError), 1);
    // No playing state either: once the address was taken for a list, its sound is not played as a
    // medium.
    EXPECT_EQ(Count(psStopped) + Count(psPlaying), 0);
}

TEST(WmpControlLists, AFetchThatOutlivesTheControlAndItsDispatcherIsDropped)
{
    // Declared outside the block, so the fetch can still be waiting when everything inside it is
    // gone. The fetch function holds its own copy of the shared future.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    {
        QtDispatcher dispatcher;
        QWidget host;
        WmpControlOptions options = test::NullOutputOptions();
        options.fetchText = [released](const std::string&) {
            released.wait();
            return std::string("<asx><ref href=\"http://127.0.0.1:9/a.wav\"/></asx>");
        };
        WmpControl control(&host, dispatcher, options);
        ASSERT_TRUE(control.Ok());
        // Must return while the fetch is still blocked. At the end of the block the control dies
        // first, then the window, then the dispatcher.
        control.setURL("http://127.0.0.1:9/list.asx");
    }
    // The fetch now returns a valid list for a control that no longer exists; the result has to be
    // dropped without touching the control or the dispatcher.
    release.set_value();
    // Waits until the background task is over, so that it does not run on into later tests; false
    // means it was still running after 10 s.
    EXPECT_TRUE(WaitForDetachedTasks(10000));
}

TEST(WMPlayerVideo, ShowsThePictureOnlyWhereItCanBeDrawn)
{
    // Without a native window (the offscreen platform) the default output decodes no video at
    // all; a given output makes the picture known and the control shows.
    struct Case {
        const char* vo;
        int width;
        bool hasVideo;
    };
    // The test picture is 160 wide, so 160 is expected where video is decoded and 0 where it is
    // not.
    const Case cases[] = {{"", 0, false}, {"null", 160, true}};
    for (const auto& c : cases) {
        QtDispatcher dispatcher;
        QWidget host;
        const WmpControlOptions options = test::NullOutputOptions(c.vo);
        TWMPlayer player(&host, dispatcher, options);
        ASSERT_TRUE(player.IsReady());
        std::vector<int> states;
        player.OnStateChange = [&](TPlayer*, int state) { states.push_back(state); };
        player.ShowVideo = true;
        // A generated source of 3 s with a picture and a tone. The tone is needed for the first
        // case: it gives the player something to play when no video is decoded.
        player.Open(
            "av://lavfi:testsrc=size=160x120:rate=10:duration=3[out0];sine=duration=3[out1]");
        // The result is not used; the check below repeats the search and names the output that
        // failed.
        test::WaitFor(
            [&] { return std::find(states.begin(), states.end(), psPlaying) != states.end(); },
            8000);
        ASSERT_NE(std::find(states.begin(), states.end(), psPlaying), states.end()) << c.vo;
        EXPECT_EQ(player.GetVideoWidth(), c.width) << c.vo;
        EXPECT_EQ(player.HasVideo(), c.hasVideo) << c.vo;
        // states is declared after the player and so is destroyed before it; a state reported
        // while the player closes would write to a dead vector.
        player.OnStateChange = nullptr;
    }
}

TEST_F(WMPlayerTest, AVolumeSetWhileMutedIsAppliedOnUnmute)
{
    WmpControl::Settings& settings = player->Control()->settings();
    player->SetVolume(80);
    EXPECT_EQ(settings.volume(), 80);
    player->SetMute(true);
    EXPECT_TRUE(settings.mute());
    // The player keeps 30 in its own Volume while the control stays at 80. Unmuting then passes
    // the kept value on, so the control goes from 80 to 30 and not back to the level it had when
    // it was muted.
    player->SetVolume(30);
    EXPECT_EQ(player->Volume, 30);
    EXPECT_EQ(settings.volume(), 80) << "not applied while muted";
    player->SetMute(false);
    EXPECT_FALSE(settings.mute());
    EXPECT_EQ(settings.volume(), 30);
}

TEST_F(WMPlayerTest, FullScreenIsTheWindowsAndTurnsStretchingOff)
{
    WmpControl& control = *player->Control();
    // Starts from a state other than the normal one, so that the check after leaving full screen
    // can tell restoring from a plain reset.
    host.setWindowState(Qt::WindowMaximized);
    player->SetFullScreen(true);
    EXPECT_TRUE(host.isFullScreen());
    EXPECT_TRUE(player->GetFullScreen());
    EXPECT_FALSE(control.stretchToFit());
    player->SetFullScreen(false);
    EXPECT_FALSE(player->GetFullScreen());
    EXPECT_TRUE(control.stretchToFit());
    EXPECT_TRUE(host.isMaximized()) << "the window's state before full screen comes back";

    player->SetFullScreen(true);
    // Clears just the full-screen bit and goes past SetFullScreen, so the player is not told.
    // GetFullScreen must therefore follow the window's real state and not what was last asked for.
    host.setWindowState(host.windowState() & ~Qt::WindowFullScreen);  // ended by the desktop
    EXPECT_FALSE(player->GetFullScreen());
}

TEST(TimedUrlTextFetcher, APageThatIsAStreamIsGivenUpAndTheAddressKept)
{
    LoopbackHttpServer server;
    server.SetHandler("/p.htm", [](HttpExchange& ex) { test::ServeLiveStation(ex, kIcyStation); });
    int idleRuns = 0;
    // The directive is what makes ParseStreamUrl fetch the page; without it the fetcher would not
    // be called.
    std::string url = server.Url("/p.htm") + "&cf=live.asx";
    const auto start = std::chrono::steady_clock::now();
    ParseStreamUrl(url, TimedUrlTextFetcher(500, [&] { ++idleRuns; }));
    // The limit given is 500 ms, so 5 s leaves ample room for a slow machine and still fails if
    // the endless answer is read on.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(url, server.Url("/p.htm")) << "no page text: the address without its directive";
    EXPECT_GT(idleRuns, 0) << "the caller's events run while the page is awaited";
}

TEST(TimedUrlTextFetcher, APageFarLargerThanAPageIsGivenUpBeforeItFillsMemory)
{
    LoopbackHttpServer server;
    HttpRoute big;
    big.body = std::string(24 << 20, 'x') + " \"mms://m.example/live.asx\"";
    big.contentType = "text/html";
    server.SetRoute("/p.htm", big);
    std::string url = server.Url("/p.htm") + "&cf=live.asx";
    // A limit of 60 s is far more than this body needs over loopback, so it is the size and not
    // the time that ends the fetch.
    ParseStreamUrl(url, TimedUrlTextFetcher(60000));
    EXPECT_EQ(url, server.Url("/p.htm")) << "no page text: the address without its directive";
}
