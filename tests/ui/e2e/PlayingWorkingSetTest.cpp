// The program as laid out for the user, under X11, playing a loopback mount: once it plays, the
// code and constant data its start needed leave its resident memory, and it plays on and closes
// down cleanly.
#include <gtest/gtest.h>

#include <string>

#include "support/ProcessMaps.h"
#include "support/audio/SinkInputs.h"
#include "support/audio/SoundServer.h"
#include "support/media/LiveStation.h"
#include "support/net/LoopbackHttpServer.h"
#include "support/qt/QtWait.h"
#include "support/stationdb/StationTableBuilder.h"
#include "ui/e2e/LaidOutProgram.h"

using namespace sorvel;
using sorvel::test::HttpExchange;
using sorvel::test::LaidOutProgram;

namespace {

constexpr int kStation = 100001;

TEST(PlayingWorkingSet, ThePlayingProgramLetsGoOfWhatItsStartNeeded)
{
    LaidOutProgram program;
    ASSERT_TRUE(program.LaidOut()) << "scripts/layout-program failed";
    ASSERT_TRUE(test::SoundServerRunning()) << test::kNoSoundServer;
    test::LoopbackHttpServer server;
    test::LiveStation station;
    station.rate = 44100;  // the shared null sink's rate
    server.SetHandler("/live",
                      [station](HttpExchange& ex) { test::ServeLiveStation(ex, station); });
    ASSERT_TRUE(AppendTestStation(kStation, "Loopback FM", server.Url("/live"), "2"));
    program.PlayAtStart(kStation);

    auto p = program.Start();
    ASSERT_GE(LaidOutProgram::FirstSound(*p, 30000), 0) << "the station never sounded";
    const std::string smaps = "/proc/" + std::to_string(p->processId()) + "/smaps";
    // The widget library's code drew the windows at the start; while the station plays, little of
    // it runs. Without the trim that follows the start of play, most of it stays resident.
    double share = 1;
    EXPECT_TRUE(test::WaitFor(
        [&] {
            share = test::ReadOnlyResidentShare(smaps, "libQt6Widgets");
            return share >= 0 && share < 0.25;
        },
        10000))
        << "libQt6Widgets still " << static_cast<int>(share * 100) << "% resident";
    // The released pages come back as they are used: the program plays on, and its close-down,
    // which runs much of what was released, saves and ends cleanly.
    EXPECT_EQ(p->state(), QProcess::Running);
    EXPECT_GT(test::SinkInputsOf(p->processId()), 0);
    const std::string terminal = LaidOutProgram::End(*p);
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit) << terminal;
    EXPECT_EQ(p->exitCode(), 0) << terminal;
}

}  // namespace
