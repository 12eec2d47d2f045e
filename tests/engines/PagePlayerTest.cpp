// The engine of the page kinds as the program makes it: what an address answers with is asked
// before the page engine is needed; media plays through the Windows Media engine, a page through
// the page engine (linked in here, offscreen), and an open that fails gives one report.
#include "engines/PagePlayer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <memory>

#include "browser/WebHost.h"
#include "engines/WMPlayerU.h"
#include "engines/WebPlayerU.h"
#include "platform/QtDispatcher.h"
#include "support/TempDir.h"
#include "support/audio/SinkInputs.h"
#include "support/audio/SoundServer.h"
#include "support/media/FfmpegMedia.h"
#include "support/media/LiveStation.h"
#include "support/media/NullOutputs.h"
#include "support/net/LoopbackHttpServer.h"
#include "support/qt/QtWait.h"

using namespace sorvel;
using sorvel::test::HttpExchange;
using sorvel::test::HttpRoute;
using sorvel::test::WaitFor;

namespace {

HttpRoute Route(std::string body, const char* type, int status = 200)
{
    HttpRoute r;
    r.status = status;
    r.body = std::move(body);
    r.contentType = type;
    return r;
}

std::string ObjectPage(const char* classId, const char* param, const std::string& url)
{
    return std::string("<html><body><object classid=\"clsid:") + classId + "\"><param name=\"" +
           param + "\" value=\"" + url + "\"></object></body></html>";
}

bool PlaysSound()
{
    return test::SinkInputsOf(QCoreApplication::applicationPid()) > 0;
}

struct PagePlayerTest : testing::Test {
    test::LoopbackHttpServer server;
    QtDispatcher dispatcher;
    QWidget frame;
    std::vector<int> states;
    std::unique_ptr<TPagePlayer> player;

    void SetUp() override
    {
        test::LiveStation station;
        station.rate = 44100;  // the sound server's own rate
        server.SetHandler("/live",
                          [station](HttpExchange& ex) { test::ServeLiveStation(ex, station); });
        frame.resize(320, 240);
        frame.show();
    }
    void TearDown() override
    {
        if (player) player->OnStateChange = nullptr;
        player.reset();
    }
    // As the program makes it for kind, with page set as ResolvePlayAddress would.
    void Open(char kind, const std::string& page, const std::string& url, int boundMs = 15000)
    {
        states.clear();
        WmpControlOptions options = test::NullOutputOptions();
        options.ao = "pulse";
        player = std::make_unique<TPagePlayer>(&frame, dispatcher, options, boundMs, kind);
        player->OnStateChange = [this](TPlayer*, int state) { states.push_back(state); };
        player->SetPage(page, kind);
        player->show();
        player->Open(url);
    }
    bool Reached(int state, int ms = 15000)
    {
        return WaitFor([&] { return std::count(states.begin(), states.end(), state) > 0; }, ms);
    }
    int Failures() const
    {
        return static_cast<int>(std::count(states.begin(), states.end(), psError) +
                                std::count(states.begin(), states.end(), psStopped));
    }
    bool HasPageEngine() const
    {
        const auto children = player->findChildren<QObject*>();
        return std::any_of(children.begin(), children.end(),
                           [](QObject* o) { return dynamic_cast<TWebHost*>(o); });
    }
};

TEST_F(PagePlayerTest, MediaAnswersPlayWithoutThePageEngine)
{
    ASSERT_TRUE(test::SoundServerRunning()) << test::kNoSoundServer;
    test::TempDir media;
    const std::string ogg = test::MakeOgg(media.Path(), 4, false);
    const std::string ogv = test::MakeOgg(media.Path(), 4, true);
    const std::string mp3 = test::MakeMp3(media.Path(), 4);
    ASSERT_FALSE(ogg.empty() || ogv.empty() || mp3.empty());
    struct Case {
        const char* path;
        const std::string& body;
        const char* type;
    };
    const Case cases[] = {
        {"/mount", ogg, "audio/ogg"},  // a radio server's mount
        {"/live.ogg", ogg, "application/ogg"},
        {"/video.ogv", ogv, "video/ogg"},
        {"/song", mp3, "application/octet-stream"},  // a file server's answer for any file
    };
    for (const Case& c : cases) {
        server.SetRoute(c.path, Route(c.body, c.type));
        // What an unrecognised address of the automatic kind becomes.
        const std::string url = server.Url(c.path);
        Open('6', url, url);
        EXPECT_TRUE(Reached(psPlaying)) << c.path;
        EXPECT_TRUE(WaitFor(PlaysSound, 10000)) << c.path << ": no sound reached the sound server";
        EXPECT_EQ(Failures(), 0) << c.path;
        ASSERT_NE(dynamic_cast<TWMPlayer*>(player->Inner()), nullptr) << c.path;
        EXPECT_EQ(player->Inner()->URL, url);
        EXPECT_TRUE(player->IsPlaying()) << c.path;
        EXPECT_FALSE(HasPageEngine()) << c.path;
        player->Stop();
        EXPECT_EQ(player->Inner(), nullptr);
        // Gone before the next address, which must bring its own.
        EXPECT_TRUE(WaitFor([] { return !PlaysSound(); }, 10000)) << c.path;
    }
}

// A page holding a media object plays it, whether it is the station's own address (the plain
// page of kind 6) or the page of a "->" address.
TEST_F(PagePlayerTest, PagesPlayTheirObject)
{
    ASSERT_TRUE(test::SoundServerRunning()) << test::kNoSoundServer;
    server.SetRoute("/wm.html", Route(ObjectPage("6BF52A52-394A-11d3-B153-00C04F79FAA6", "URL",
                                                 server.Url("/live")),
                                      "text/html"));
    server.SetRoute(
        "/real.html",
        Route(ObjectPage("CFCDAA03-8BE4-11cf-B84B-0020AFBBCCFA", "SRC", "/live"), "text/html"));
    struct Case {
        const char* name;
        std::string page;
        std::string url;
        bool windowsMedia;
    };
    const Case cases[] = {
        {"plain page", "", server.Url("/wm.html"), true},
        {"page of an address", server.Url("/real.html"), "http://127.0.0.1:9/stream", false},
    };
    for (const Case& c : cases) {
        Open('6', c.page, c.url);
        EXPECT_TRUE(Reached(psPlaying)) << c.name;
        EXPECT_TRUE(WaitFor(PlaysSound, 10000)) << c.name;
        auto* web = dynamic_cast<TWebPlayer*>(player->Inner());
        ASSERT_NE(web, nullptr) << c.name;
        EXPECT_EQ(web->WmpObject() != nullptr, c.windowsMedia) << c.name;
        EXPECT_EQ(web->RealObject() != nullptr, !c.windowsMedia) << c.name;
        player->Stop();
        EXPECT_TRUE(WaitFor([] { return !PlaysSound(); }, 10000)) << c.name;
    }
}

// Whatever way an open fails, it gives one report, and the bound adds none later.
TEST_F(PagePlayerTest, OpenThatFailsReportsOnce)
{
    HttpRoute silent = Route("", "application/octet-stream");
    silent.stallAfterHeaders = true;
    server.SetRoute("/silent", silent);
    server.SetRoute("/missing", Route("gone", "text/html", 404));
    server.SetRoute("/broken.mp3", Route("not a sound at all", "audio/mpeg"));
    for (const char* path : {"/silent", "/missing", "/broken.mp3"}) {
        const std::string url = server.Url(path);
        Open('6', url, url, 1500);
        EXPECT_TRUE(WaitFor([&] { return Failures() > 0; }, 8000)) << path;
        WaitFor([] { return false; }, 2500);  // past the bound
        EXPECT_EQ(Failures(), 1) << path;
    }
    Open('6', "http://127.0.0.1:9/refused", "http://127.0.0.1:9/refused", 1500);
    EXPECT_TRUE(Reached(psError, 8000));
    WaitFor([] { return false; }, 2000);
    EXPECT_EQ(states, std::vector<int>{psError});
}

}  // namespace
