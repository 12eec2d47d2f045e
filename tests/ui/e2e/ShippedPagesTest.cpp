// The program as laid out for the user (its page engine the module beside it), under X11, with
// sound measured at the suite's sound server: pages holding a Windows Media or a RealPlayer object
// play their stream, a file server's MP3 sent as octet-stream plays as the automatic kind, the
// terminal shows nothing of the page engine, and the automatic kind reaches a radio mount as fast
// as the Windows Media kind without loading the page engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/ProcessMaps.h"
#include "support/audio/SoundServer.h"
#include "support/media/FfmpegMedia.h"
#include "support/media/LiveStation.h"
#include "support/net/LoopbackHttpServer.h"
#include "support/stationdb/StationTableBuilder.h"
#include "ui/e2e/LaidOutProgram.h"

using namespace sorvel;
using sorvel::test::HttpExchange;
using sorvel::test::HttpRoute;
using sorvel::test::LaidOutProgram;

namespace {

HttpRoute Route(std::string body, const char* type)
{
    HttpRoute r;
    r.body = std::move(body);
    r.contentType = type;
    return r;
}

std::string ObjectPage(const char* classId, const char* param, const std::string& url)
{
    return std::string("<html><body><object classid=\"clsid:") + classId + "\"><param name=\"" +
           param + "\" value=\"" + url +
           "\"><param name=\"autoStart\" value=\"true\"></object></body></html>";
}

bool PageEngineMapped(const QProcess& program)
{
    const std::string maps = "/proc/" + std::to_string(program.processId()) + "/maps";
    return test::MapsHold(maps, "libQt6WebEngine") || test::MapsHold(maps, "sorvel-pages");
}

// What the page engine writes about itself when it is not kept quiet.
bool HasPageEngineLines(const std::string& terminal)
{
    for (const char* mark : {"qt.webengine", "GL Type", "Init Parameters", "Sandboxing"})
        if (terminal.find(mark) != std::string::npos) return true;
    return false;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct ShippedPagesTest : testing::Test {
    LaidOutProgram program;
    test::LoopbackHttpServer server;

    void SetUp() override
    {
        ASSERT_TRUE(program.LaidOut()) << "scripts/layout-program failed";
        ASSERT_TRUE(test::SoundServerRunning()) << test::kNoSoundServer;
        // At the sound server's own rate, so the shared null sink keeps its rate.
        test::LiveStation station;
        station.rate = 44100;
        server.SetHandler("/live",
                          [station](HttpExchange& ex) { test::ServeLiveStation(ex, station); });
    }
};

TEST_F(ShippedPagesTest, PageObjectsAndAnOctetStreamMp3Play)
{
    test::TempDir media;
    const std::string mp3 = test::MakeMp3(media.Path(), 30);
    ASSERT_FALSE(mp3.empty());
    server.SetRoute("/song", Route(mp3, "application/octet-stream"));
    server.SetRoute("/wm.html", Route(ObjectPage("6BF52A52-394A-11d3-B153-00C04F79FAA6", "URL",
                                                 server.Url("/live")),
                                      "text/html"));
    server.SetRoute("/real.html", Route(ObjectPage("CFCDAA03-8BE4-11cf-B84B-0020AFBBCCFA", "SRC",
                                                   server.Url("/live")),
                                        "text/html"));
    struct Case {
        int station;
        const char* path;
        const char* kind;
        int withinMs;
        bool page;
    };
    const Case cases[] = {
        {100001, "/wm.html", "6", 15000, true},  // the station's address is the page
        {100002, "/real.html", "6", 15000, true},
        {100003, "/song", "0", 10000, false},  // no extension: the answer decides
    };
    for (const Case& c : cases)
        ASSERT_TRUE(AppendTestStation(c.station, c.path, server.Url(c.path), c.kind));
    for (const Case& c : cases) {
        program.PlayAtStart(c.station);
        auto p = program.Start();
        const double ms = LaidOutProgram::FirstSound(*p, c.withinMs);
        EXPECT_GE(ms, 0) << c.path << " gave no sound within " << c.withinMs << " ms";
        EXPECT_EQ(PageEngineMapped(*p), c.page) << c.path;
        const std::string terminal = LaidOutProgram::End(*p);
        EXPECT_FALSE(HasPageEngineLines(terminal)) << c.path << ": the terminal got\n" << terminal;
        std::printf("%s: first sound after %.0f ms\n", c.path, ms);
    }
}

TEST_F(ShippedPagesTest, AutomaticKindReachesAMountAsFastAsWindowsMedia)
{
    test::TempDir media;
    const std::string ogg = test::MakeOgg(media.Path(), 60, false);
    ASSERT_FALSE(ogg.empty());
    server.SetRoute("/mount", Route(ogg, "audio/ogg"));
    constexpr int kAutomatic = 100001, kWindowsMedia = 100002;
    ASSERT_TRUE(AppendTestStation(kAutomatic, "Automatic", server.Url("/mount"), "0"));
    ASSERT_TRUE(AppendTestStation(kWindowsMedia, "Windows Media", server.Url("/mount"), "2"));
    std::vector<double> automatic, windowsMedia;
    // One unmeasured start first: it reads the libraries from disk.
    for (int run = -1; run < 10; ++run) {
        const bool auto_ = run % 2 != 0;
        program.PlayAtStart(auto_ ? kAutomatic : kWindowsMedia);
        auto p = program.Start();
        const double ms = LaidOutProgram::FirstSound(*p, 30000);
        ASSERT_GE(ms, 0) << (auto_ ? "automatic" : "windows media") << " never sounded";
        EXPECT_FALSE(PageEngineMapped(*p)) << "the page engine was loaded for a mount";
        LaidOutProgram::End(*p);
        if (run >= 0) (auto_ ? automatic : windowsMedia).push_back(ms);
    }
    const double a = Median(automatic), w = Median(windowsMedia);
    std::printf("first sound, median of 5: automatic %.0f ms, windows media %.0f ms (%.2fx)\n", a,
                w, a / w);
    EXPECT_LE(a, 1.2 * w);
}

}  // namespace
