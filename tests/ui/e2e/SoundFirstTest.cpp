// The program as laid out for the user, under X11, starting with AutoPlay: the station's stream
// opens before the windows are made, and the program's own player takes it over. The station
// sees one listener connect, once, and the sound server one stream, however the start went; on a
// desktop that writes a decimal comma the program's own player opens it.
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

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

// The windows of the process that are shown, as xdotool lists them.
int VisibleWindows(qint64 pid)
{
    QProcess xdotool;
    xdotool.start("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)});
    if (!xdotool.waitForFinished(5000)) return -1;
    std::istringstream ids(xdotool.readAllStandardOutput().toStdString());
    int n = 0;
    for (std::string id; ids >> id;) ++n;
    return n;
}

// The program laid out, its station a loopback mount behind the addresses given ("LIVE" stands
// for the mount's own); the mount counts who connects.
struct SoundFirst : testing::Test {
    LaidOutProgram program;
    test::LoopbackHttpServer server;
    std::atomic<int> listeners{0};

    void SetUp() override
    {
        ASSERT_TRUE(program.LaidOut()) << "scripts/layout-program failed";
        ASSERT_TRUE(test::SoundServerRunning()) << test::kNoSoundServer;
        test::LiveStation station;
        station.rate = 44100;  // the shared null sink's rate
        server.SetHandler("/live", [this, station](HttpExchange& ex) {
            ++listeners;
            test::ServeLiveStation(ex, station);
        });
    }

    // Starts the program playing the station at addresses; true once it sounds and shows its
    // windows, which come once its own player has the station.
    std::unique_ptr<QProcess> StartPlaying(const std::string& addresses,
                                           const QProcessEnvironment& env = {})
    {
        EXPECT_TRUE(AppendTestStation(kStation, "Loopback FM", addresses, "2"));
        program.PlayAtStart(kStation);
        auto p = program.Start(env);
        EXPECT_GE(LaidOutProgram::FirstSound(*p, 30000), 0) << "the station never sounded";
        EXPECT_TRUE(test::WaitFor([&] { return VisibleWindows(p->processId()) > 0; }, 30000))
            << "no window shown";
        return p;
    }

    // What the program wrote to the terminal.
    static std::string ExpectCleanEnd(QProcess& p)
    {
        EXPECT_EQ(p.state(), QProcess::Running);
        const std::string terminal = LaidOutProgram::End(p);
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << terminal;
        EXPECT_EQ(p.exitCode(), 0) << terminal;
        return terminal;
    }
};

TEST_F(SoundFirst, TheStreamOpenedBeforeTheWindowsPlaysOnAsTheProgramsOwn)
{
    auto p = StartPlaying(server.Url("/live"));
    EXPECT_EQ(listeners.load(), 1) << "the station was opened again";
    EXPECT_EQ(test::SinkInputsOf(p->processId()), 1);
    ExpectCleanEnd(*p);
}

// A first address that fails before the windows exist fails over as at any other time.
TEST_F(SoundFirst, AFirstAddressThatFailedMeanwhileFailsOverToTheNext)
{
    std::string refused;
    {
        test::LoopbackHttpServer gone;
        refused = gone.Url("/live");
    }
    auto p = StartPlaying(refused + "||" + server.Url("/live"));
    EXPECT_EQ(listeners.load(), 1);
    EXPECT_EQ(test::SinkInputsOf(p->processId()), 1);
    ExpectCleanEnd(*p);
}

// The application object takes the numbers' locale from the environment while the stream that
// opened before it plays; libmpv reads them only as C does, so a desktop that writes a decimal
// comma opens the stream once the windows are made.
TEST_F(SoundFirst, ADesktopWritingADecimalCommaOpensItWithTheWindows)
{
    const std::string locales = program.Folder() + "locales";
    const std::string make = "localedef -i de_DE -f UTF-8 '" + locales + "/de_DE.UTF-8'";
    std::filesystem::create_directories(locales);
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    QProcessEnvironment env;
    env.insert("LOCPATH", QString::fromStdString(locales));
    env.insert("LC_ALL", "de_DE.UTF-8");
    env.insert("SORVEL_START_MARKS", "1");
    auto p = StartPlaying(server.Url("/live"), env);
    EXPECT_EQ(listeners.load(), 1);
    EXPECT_EQ(test::SinkInputsOf(p->processId()), 1);
    const std::string terminal = ExpectCleanEnd(*p);
    EXPECT_NE(terminal.find("engine opens the stream"), std::string::npos) << terminal;
    EXPECT_EQ(terminal.find("the stream opens"), std::string::npos) << terminal;
}

}  // namespace
