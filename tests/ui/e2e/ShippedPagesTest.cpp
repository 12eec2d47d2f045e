// The program as laid out for the user (its page engine the module beside it), under X11, with
// sound measured at the suite's sound server: pages holding a Windows Media or a RealPlayer object
// play their stream, a file server's MP3 sent as octet-stream and a radio mount play as the
// automatic kind without loading the page engine, and the terminal shows nothing of the page
// engine. (How fast the automatic kind reaches a mount beside the Windows Media kind is timed by
// bench/autoplay.)
#include <gtest/gtest.h>

#include <string>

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

TEST_F(ShippedPagesTest, PageObjectsAnOctetStreamMp3AndAMountPlay)
{
    test::TempDir media;
    const std::string mp3 = test::MakeMp3(media.Path(), 30);
    ASSERT_FALSE(mp3.empty());
    const std::string ogg = test::MakeOgg(media.Path(), 60, false);
    ASSERT_FALSE(ogg.empty());
    server.SetRoute("/song", Route(mp3, "application/octet-stream"));
    server.SetRoute("/mount", Route(ogg, "audio/ogg"));
    test::ServeObjectPages(server, server.Url("/live"));
    struct Case {
        int station;
        const char* path;
        const char* kind;
        bool page;
    };
    const Case cases[] = {
        {100001, "/wm.html", "6", true},  // the station's address is the page
        {100002, "/real.html", "6", true},
        {100003, "/song", "0", false},   // no extension: the answer decides
        {100004, "/mount", "0", false},  // a radio mount: its type tells at once
    };
    for (const Case& c : cases)
        ASSERT_TRUE(AppendTestStation(c.station, c.path, server.Url(c.path), c.kind));
    for (const Case& c : cases) {
        program.PlayAtStart(c.station);
        auto p = program.Start();
        const double ms = LaidOutProgram::FirstSound(*p, 30000);
        EXPECT_GE(ms, 0) << c.path << " gave no sound";
        EXPECT_EQ(PageEngineMapped(*p), c.page) << c.path;
        const std::string terminal = LaidOutProgram::End(*p);
        EXPECT_FALSE(HasPageEngineLines(terminal)) << c.path << ": the terminal got\n" << terminal;
        std::printf("%s: first sound after %.0f ms\n", c.path, ms);
    }
}

}  // namespace
