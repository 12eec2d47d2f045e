// The program as laid out for the user, under X11, playing into a sound server of the test's own
// whose sink is recorded from before the program starts: from the first sound on, a start plays at
// the volume the user set (no 10 ms louder than the steady level that follows) for a page's
// Windows Media and RealPlayer objects and for an untyped address of the automatic kind, which the
// program's own player takes over once the address said it is media; a start at volume 0 gives
// nothing audible, also where the stream opened before the windows is taken over; and a mute
// pressed while an untyped address is asked what it is silences it at once.
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "support/audio/PrivateSoundServer.h"
#include "support/media/FfmpegMedia.h"
#include "support/media/LiveStation.h"
#include "support/net/LoopbackHttpServer.h"
#include "support/stationdb/StationTableBuilder.h"
#include "ui/e2e/LaidOutProgram.h"

using namespace sorvel;
using sorvel::test::HttpExchange;
using sorvel::test::LaidOutProgram;

namespace {

bool PressKeys(const char* keys)
{
    QProcess xdotool;
    xdotool.start("xdotool", {"key", "--clearmodifiers", keys});
    return xdotool.waitForFinished(10000) && xdotool.exitCode() == 0;
}

// The steady playing recorded after the program's own player has taken the stream.
constexpr int kSteadyMs = 1500;
constexpr double kLouderDb = 1.5;

struct StartLevel : testing::Test {
    LaidOutProgram program;
    test::PrivateSoundServer sound;
    test::TempDir media;
    std::string mp3;
    test::LoopbackHttpServer server;  // ends its connections before what they send goes

    void SetUp() override
    {
        ASSERT_TRUE(program.LaidOut()) << "scripts/layout-program failed";
        ASSERT_TRUE(sound.Running()) << "pulseaudio did not start";
        test::LiveStation station;
        station.rate = test::kSinkRate;
        server.SetHandler("/live",
                          [station](HttpExchange& ex) { test::ServeLiveStation(ex, station); });
        mp3 = test::MakeMp3(media.Path(), 30);
        ASSERT_FALSE(mp3.empty());
        // A radio mount that names no type: only its first bytes say it is media.
        server.SetHandler("/untyped", [this](HttpExchange& ex) {
            test::ServeLive(ex, mp3, {"", 32000, 16000, 0, false, {}});
        });
    }

    // Plays station at volume from the start of the program until its own engine has played
    // kSteadyMs; the levels recorded meanwhile.
    std::vector<double> RecordStart(int station, int volume)
    {
        program.PlayAtStart(station, {"Volume=" + std::to_string(volume)});
        test::MonitorRecording recording(sound);
        EXPECT_TRUE(recording.Started()) << "parec did not record";
        QProcessEnvironment env = sound.ClientEnvironment();
        env.insert("SORVEL_START_MARKS", "1");
        auto p = program.Start(env);
        std::string terminal;
        EXPECT_TRUE(LaidOutProgram::WaitForOutput(*p, terminal, "engine plays", 60000))
            << "station " << station << " never played:\n"
            << terminal;
        // Time passes here, nothing is awaited: the recording goes on.
        test::WaitFor([] { return false; }, kSteadyMs);
        std::vector<double> levels = recording.Stop();
        LaidOutProgram::End(*p);
        return levels;
    }
};

TEST_F(StartLevel, PageObjectsAndAnUntypedAddressPlayAtTheUsersVolumeFromTheFirstSound)
{
    test::ServeObjectPages(server, server.Url("/live"));
    struct Case {
        int station;
        const char* path;
        const char* kind;
    };
    const Case cases[] = {
        {100001, "/wm.html", "6"},    // a page holding a Windows Media object
        {100002, "/real.html", "6"},  // a page holding a RealPlayer object
        {100003, "/untyped", "0"},    // opened before the windows, taken over after the probe
    };
    for (const Case& c : cases)
        ASSERT_TRUE(AppendTestStation(c.station, c.path, server.Url(c.path), c.kind));
    for (const Case& c : cases) {
        const test::StartLevels l = test::ReadStartLevels(RecordStart(c.station, 80));
        std::printf("%s: first sound at %d ms, steady %.1f dBFS, loudest %.1f dBFS at +%d ms\n",
                    c.path, l.firstSound * 10, l.steadyDb, l.loudestDb,
                    (l.loudestAt - l.firstSound) * 10);
        ASSERT_GE(l.firstSound, 0) << c.path << ": nothing was heard";
        EXPECT_LE(l.loudestDb, l.steadyDb + kLouderDb)
            << c.path << ": " << (l.loudestAt - l.firstSound) * 10
            << " ms after the first sound it played louder than it went on playing";
    }
}

// An untyped address plays from before the windows while the program asks it what it is; a mute
// pressed meanwhile silences it at once, and it stays silent as the program's own once the
// address has answered.
TEST_F(StartLevel, AMutePressedWhileTheAddressIsAskedSilencesItAtOnce)
{
    std::atomic<bool> answer{false};
    server.SetHandler("/asked", [this, &answer](HttpExchange& ex) {
        // The program's question asks for no stream titles, unlike its player: held until told.
        if (ex.Request().headers.count("icy-metadata") == 0)
            while (!answer && !ex.Stopping())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        test::ServeLive(ex, mp3, {"", 32000, 16000, 0, false, {}});
    });
    ASSERT_TRUE(AppendTestStation(100001, "/asked", server.Url("/asked"), "0"));
    program.PlayAtStart(100001, {"Volume=80"});
    test::MonitorRecording recording(sound);
    ASSERT_TRUE(recording.Started()) << "parec did not record";
    QProcessEnvironment env = sound.ClientEnvironment();
    env.insert("SORVEL_START_MARKS", "1");
    auto p = program.Start(env);
    std::string terminal;
    // Heard, with its windows and hotkeys in place, while the question is out.
    ASSERT_TRUE(test::WaitFor(
        [&] { return test::ReadStartLevels(recording.Levels()).firstSound >= 0; }, 30000))
        << "nothing was heard";
    ASSERT_TRUE(LaidOutProgram::WaitForOutput(*p, terminal, "event loop starts", 30000))
        << terminal;
    ASSERT_EQ(terminal.find("the address answered"), std::string::npos);

    ASSERT_TRUE(PressKeys("ctrl+alt+m"));
    const size_t pressed = recording.Levels().size();
    // Silent for 200 ms on end.
    const auto silentSince = [](const std::vector<double>& levels, size_t from) {
        return levels.size() >= from + 20 &&
               std::all_of(levels.end() - 20, levels.end(),
                           [](double db) { return db < test::kSoundDb; });
    };
    EXPECT_TRUE(test::WaitFor([&] { return silentSince(recording.Levels(), pressed); }, 10000))
        << "the mute was not heard while the address was asked";
    const size_t silent = recording.Levels().size();
    answer = true;
    EXPECT_TRUE(LaidOutProgram::WaitForOutput(*p, terminal, "engine plays", 30000)) << terminal;
    // Time passes here, nothing is awaited: the recording goes on.
    test::WaitFor([] { return false; }, kSteadyMs);
    const std::vector<double> levels = recording.Stop();
    ASSERT_GT(levels.size(), silent);
    const auto loudest = std::max_element(levels.begin() + static_cast<long>(silent), levels.end());
    EXPECT_LT(*loudest, test::kSoundDb)
        << "heard again " << (loudest - levels.begin() - silent) * 10
        << " ms after the mute was heard";
    LaidOutProgram::End(*p);
}

TEST_F(StartLevel, AStartAtVolumeZeroIsNeverHeard)
{
    ASSERT_TRUE(AppendTestStation(100001, "Loopback FM", server.Url("/live"), "2"));
    for (int run = 0; run < 5; ++run) {
        const std::vector<double> levels = RecordStart(100001, 0);
        const test::StartLevels l = test::ReadStartLevels(levels);
        std::printf("volume 0, run %d: loudest %.1f dBFS over %zu ms\n", run,
                    *std::max_element(levels.begin(), levels.end()), levels.size() * 10);
        EXPECT_EQ(l.firstSound, -1) << "run " << run << ": heard at " << l.firstSound * 10
                                    << " ms, " << l.loudestDb << " dBFS";
    }
}

}  // namespace
