// The RealPlayer engine over real libmpv (null outputs) against a loopback HTTP server.
#include "engines/RPlayerU.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engines/EngineFixture.h"
#include "engines/WMPlayerU.h"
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

namespace {

constexpr int kRate = 8000;
// The third field is the station's name and the fourth its stream title; the player is expected to
// show the name.
const test::LiveStation kStation{kRate, 8, "Loopback Real", "Song"};

// Offers two media: a tone of 500 ms that ends by itself, for tests of the whole state sequence,
// and a live station that goes on, for tests that need something still playing.
struct RPlayerTest : test::EngineFixture<TRPlayer> {
    void SetUp() override
    {
        server.SetRoute("/tone.wav", Route(test::WavFile(kRate, 500), "audio/wav"));
        server.SetHandler("/station",
                          [](HttpExchange& ex) { test::ServeLiveStation(ex, kStation); });
        UsePlayer(Options());
    }
};

}  // namespace

TEST(RealPlayStates, MapToPlayerStates)
{
    // The numbers 0 to 4 have a matching player state; 5 has none and gives -1.
    const std::pair<int, int> cases[] = {{0, psStopped}, {1, psConnecting}, {2, psBuffering},
                                         {3, psPlaying}, {4, psPaused},     {5, -1}};
    for (const auto& [from, to] : cases) EXPECT_EQ(RealPlayStateToPlayerState(from), to) << from;
}

TEST(RealPlayList, ReadsOneAddressALine)
{
    // The comment, the blank line and the pnm address are skipped. The file address is dropped
    // because the list came over HTTP, and "--stop--" ends the reading, so /after is not returned.
    const std::string text =
        "# a comment\r\npnm://old.example/a.ra\r\n\r\nrtsp://r.example/b.rm\r\n"
        "file:///etc/passwd\r\nhttp://h.example/c.ra\r\n--stop--\r\nhttp://h.example/after\r\n";
    EXPECT_EQ(ParseRealPlayList(text, "http://h.example/l.ram"),
              (std::vector<std::string>{"rtsp://r.example/b.rm", "http://h.example/c.ra"}));
    // A list that is itself a local file may name local files.
    EXPECT_EQ(ParseRealPlayList("/music/a.ra\n", "/music/l.rpm"),
              (std::vector<std::string>{"/music/a.ra"}));
    // The extension is compared without regard to case and ends at the "?", so x.RAM?a=1 is a
    // list. An .ra address is a clip, not a list.
    EXPECT_TRUE(IsRealPlayListUrl("http://h/x.RAM?a=1"));
    EXPECT_TRUE(IsRealPlayListUrl("/m/x.rpm"));
    EXPECT_FALSE(IsRealPlayListUrl("http://h/x.ra"));
}

TEST_F(RPlayerTest, AClipPlaysWithoutConnectingReportsAndEnds)
{
    player->Open(server.Url("/tone.wav"));
    ASSERT_TRUE(WaitForState(psStopped));
    // While the clip is swapped in, contacting is not reported; the opened clip ends that.
    EXPECT_EQ(states,
              (std::vector<int>{psMediaOpen, psBuffering, psPlaying, psMediaEnded, psStopped}));
    // The tone carries no title, so the file's name is shown with its extension; TWMPlayer shows
    // "tone" for the same file.
    EXPECT_EQ(player->Title, "tone.wav");
    EXPECT_NEAR(player->Duration, 500, 50);
}

TEST_F(RPlayerTest, ReopeningTheSameAddressReportsNoStop)
{
    player->Open(server.Url("/station"));
    ASSERT_TRUE(WaitForState(psPlaying));
    EXPECT_EQ(player->Title, "Loopback Real");
    EXPECT_TRUE(player->IsPlaying());
    // Without this mark the wait below would be met at once by the psPlaying of the first open.
    const size_t mark = states.size();
    player->Open(server.Url("/station"));
    ASSERT_TRUE(WaitForState(psPlaying, mark));
    const std::vector<int> after(states.begin() + mark, states.end());
    EXPECT_EQ(std::count(after.begin(), after.end(), psStopped), 0)
        << testing::PrintToString(after);
    EXPECT_EQ(std::count(after.begin(), after.end(), psError), 0);
}

TEST_F(RPlayerTest, AnotherAddressReplacesThePlayingClipSilently)
{
    player->Open(server.Url("/station"));
    ASSERT_TRUE(WaitForState(psPlaying));
    const size_t mark = states.size();
    player->Open(server.Url("/tone.wav"));
    // The station does not end by itself, so a stop after the mark should be the tone's. Had the
    // replaced station reported one, it would end this wait early and the exact sequence below
    // would not match.
    ASSERT_TRUE(WaitForState(psStopped, mark));
    const std::vector<int> after(states.begin() + mark, states.end());
    EXPECT_EQ(after,
              (std::vector<int>{psMediaOpen, psBuffering, psPlaying, psMediaEnded, psStopped}));
}

TEST_F(RPlayerTest, AStreamThatBreaksOffIsOneErrorAndNoStop)
{
    server.SetHandler("/drops", [](HttpExchange& ex) {
        // The shared station is const, so a copy is cut short after 15 pieces.
        test::LiveStation station = kStation;
        station.endAfterPieces = 15;
        test::ServeLiveStation(ex, station);
    });
    player->Open(server.Url("/drops"));
    // Playing has to come first, so that the error below is a break in mid-stream and not a failed
    // open.
    ASSERT_TRUE(WaitForState(psPlaying));
    ASSERT_TRUE(WaitForState(psError, 0, 15000)) << testing::PrintToString(states);
    // Gives late events time to arrive; counting right after the first error would miss a second
    // one or a stop that follows it.
    Settle();
    EXPECT_EQ(Count(psError), 1);
    EXPECT_EQ(Count(psStopped) + Count(psMediaEnded), 0);
}

TEST_F(RPlayerTest, FailuresAndOldProtocolsAreOneError)
{
    // One address the server has no route for, and one whose protocol is no longer played. Both go
    // through the same player, so the second open also shows that a failure leaves it usable.
    for (const std::string& url :
         {server.Url("/missing.ra"), std::string("pnm://127.0.0.1/live.ra")}) {
        states.clear();
        player->Open(url);
        ASSERT_TRUE(WaitForState(psError)) << url;
        Settle();
        EXPECT_EQ(Count(psError), 1) << url;
        EXPECT_EQ(Count(psStopped) + Count(psPlaying), 0) << url;
    }
}

TEST_F(RPlayerTest, AListPlaysTheAddressOnItsSecondLine)
{
    HttpRoute list;
    // The list reader drops the pnm line, so the station is the first address tried and no error
    // is reported on the way.
    list.body = "pnm://127.0.0.1/old.ra\n" + server.Url("/station") + "\n";
    list.contentType = "audio/x-pn-realaudio";
    server.SetRoute("/live.ram", list);
    player->Open(server.Url("/live.ram"));
    ASSERT_TRUE(WaitForState(psPlaying));
    EXPECT_EQ(Count(psError), 0);
    const auto requests = server.Requests();
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(),
                            [](const auto& r) { return r.target == "/station"; }));
    // A stop that is asked for is reported, unlike the silent one when another address replaces
    // the clip.
    player->Stop();
    ASSERT_TRUE(WaitForState(psStopped));
}
