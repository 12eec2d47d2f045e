// The program as laid out for the user, under X11, starting with AutoPlay: the station's stream
// opens before the windows are made, and the program's own player takes it over. The station is
// asked for while the program has no window yet, sees one listener connect, once, and the sound
// server one stream, however the start went, also an untyped mount that answers late and is asked
// what it is besides; an end request that comes meanwhile closes the program as its Exit command
// does; on a desktop that writes a decimal comma the program's own player opens the stream; a
// stream of pictures only plays however long the windows took.
#include <signal.h>

#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "WmState.h"
#include "platform/IniFile.h"
#include "support/PrivateDisplay.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/audio/SinkInputs.h"
#include "support/audio/SoundServer.h"
#include "support/media/FfmpegMedia.h"
#include "support/media/LiveStation.h"
#include "support/net/LoopbackHttpServer.h"
#include "support/qt/PictureShare.h"
#include "support/qt/QtWait.h"
#include "support/stationdb/StationTableBuilder.h"
#include "ui/e2e/LaidOutProgram.h"

using namespace sorvel;
using sorvel::test::HttpExchange;
using sorvel::test::LaidOutProgram;

namespace {

constexpr int kStation = 100001;

// The windows of the process, as xdotool lists them: those shown, or all it has made, shown or
// not. Callable from any thread.
int WindowsOf(qint64 pid, bool shownOnly)
{
    const std::string command = std::string("xdotool search ") +
                                (shownOnly ? "--onlyvisible " : "") + "--pid " +
                                std::to_string(pid) + " 2>/dev/null";
    FILE* out = ::popen(command.c_str(), "r");
    if (!out) return -1;
    std::string ids;
    char buf[256];
    while (const size_t n = std::fread(buf, 1, sizeof buf, out)) ids.append(buf, n);
    ::pclose(out);
    std::istringstream lines(ids);
    int n = 0;
    for (std::string id; lines >> id;) ++n;
    return n;
}

// The program laid out, its station a loopback mount behind the addresses given; the mount
// counts who connects, and at the first connection how many windows the program had made.
struct SoundFirst : testing::Test {
    LaidOutProgram program;
    test::LoopbackHttpServer server;
    std::atomic<int> listeners{0};
    std::atomic<qint64> pid{0};
    std::atomic<int> windowsAtFirstListener{-1};
    // Set: the first listener's arrival sends the program an end request at once.
    bool endAtFirstListener = false;

    void SetUp() override
    {
        ASSERT_TRUE(program.LaidOut()) << "scripts/layout-program failed";
        ASSERT_TRUE(test::SoundServerRunning()) << test::kNoSoundServer;
        test::LiveStation station;
        station.rate = 44100;  // the shared null sink's rate
        server.SetHandler("/live", [this, station](HttpExchange& ex) {
            if (++listeners == 1) FirstListener();
            test::ServeLiveStation(ex, station);
        });
    }

    void FirstListener()
    {
        // The process id is known a moment after the program was started; the program needs
        // far longer to get here.
        for (int i = 0; i < 5000 && pid == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Held while its windows are counted, so that none it makes after asking can count.
        const auto program = static_cast<pid_t>(pid.load());
        ::kill(program, SIGSTOP);
        windowsAtFirstListener = WindowsOf(pid, false);
        if (endAtFirstListener) ::kill(program, SIGTERM);
        ::kill(program, SIGCONT);
    }

    std::unique_ptr<QProcess> Start(const std::string& addresses,
                                    const QProcessEnvironment& env = {})
    {
        EXPECT_TRUE(AppendTestStation(kStation, "Loopback FM", addresses, "2"));
        program.PlayAtStart(kStation);
        auto p = program.Start(env);
        pid = p->processId();
        return p;
    }

    // Starts the program playing the station at addresses; true once it sounds and shows its
    // windows, which come once its own player has the station.
    std::unique_ptr<QProcess> StartPlaying(const std::string& addresses,
                                           const QProcessEnvironment& env = {})
    {
        auto p = Start(addresses, env);
        EXPECT_GE(LaidOutProgram::FirstSound(*p, 30000), 0) << "the station never sounded";
        EXPECT_TRUE(test::WaitFor([&] { return WindowsOf(p->processId(), true) > 0; }, 30000))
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
    EXPECT_EQ(windowsAtFirstListener.load(), 0) << "the station was asked for after the windows";
    EXPECT_EQ(listeners.load(), 1) << "the station was opened again";
    EXPECT_EQ(test::SinkInputsOf(p->processId()), 1);
    ExpectCleanEnd(*p);
}

// The desktop ending the session while the stream opens: the program closes as its Exit command
// closes it, its settings saved, and ends as a program that closed.
TEST_F(SoundFirst, AnEndRequestBeforeTheWindowsIsAClose)
{
    endAtFirstListener = true;
    auto p = Start(server.Url("/live"));
    ASSERT_TRUE(p->waitForFinished(60000)) << "the end request was not heard";
    const std::string terminal = p->readAll().toStdString();
    EXPECT_EQ(windowsAtFirstListener.load(), 0) << "the end request came after the windows";
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit) << terminal;
    EXPECT_EQ(p->exitCode(), 0) << terminal;
    // Only the Exit command writes the volume into the settings that started without it.
    const IniFile user(program.Folder() + "User.ini");
    EXPECT_EQ(user.ReadString("Player", "Volume", ""), "100");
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

// An untyped mount of a server that answers as a radio server does, its headers at its source's
// next page and its audio a page later: the program asks it what it is beside the stream it opened
// before the windows, and that stream, most often not yet playing when the answer comes, is the
// one it plays.
// The mount sees one listener and one question, the sound server one stream.
TEST_F(SoundFirst, AnUntypedMountThatAnswersLateIsAskedOnceAndOpenedOnce)
{
    test::TempDir media;
    const std::string ogg = test::MakeOgg(media.Path(), 60, false);
    ASSERT_FALSE(ogg.empty());
    std::atomic<int> streams{0};
    std::atomic<int> questions{0};
    test::LoopbackHttpServer radio;  // gone before what it serves
    radio.SetHandler("/mount.ogg", [&](HttpExchange& ex) {
        // The program's question asks for no stream titles, unlike its player.
        ++(ex.Request().headers.count("icy-metadata") ? streams : questions);
        test::LiveBytes how{"application/ogg", 16000, ogg.size() / 60, 0, false, {}};
        how.answerAfterMs = 400;
        how.firstBytesAfterMs = 400;
        test::ServeLive(ex, ogg, how);
    });
    ASSERT_TRUE(AppendTestStation(kStation, "Held Ogg", radio.Url("/mount.ogg"), "0"));
    program.PlayAtStart(kStation);
    QProcessEnvironment env;
    env.insert("SORVEL_START_MARKS", "1");
    auto p = program.Start(env);
    std::string terminal;
    ASSERT_TRUE(LaidOutProgram::WaitForOutput(*p, terminal, "engine plays", 30000)) << terminal;
    EXPECT_NE(terminal.find("the stream opens"), std::string::npos) << terminal;
    EXPECT_NE(terminal.find("the address answered"), std::string::npos) << terminal;
    EXPECT_EQ(streams.load(), 1) << "the stream was opened again";
    EXPECT_EQ(questions.load(), 1);
    EXPECT_EQ(test::SinkInputsOf(p->processId()), 1);
    ExpectCleanEnd(*p);
}

// A station of pictures only: the stream opened before the windows has nothing to play until it
// has the program's video window, however long the windows take. Held back 0.5, 2 and 7 s after
// the station was asked for, the program plays it once it has them.
TEST(SoundFirstLate, AStreamOfPicturesClaimedLatePlays)
{
    LaidOutProgram program;
    ASSERT_TRUE(program.LaidOut()) << "scripts/layout-program failed";
    test::TempDir media;
    ASSERT_TRUE(test::RunFfmpeg(media.Path(),
                                "-f lavfi -i testsrc=size=64x48:rate=10:duration=30 "
                                "-c:v libtheora -f ogg pictures.ogv"));
    const std::string pictures = test::ReadBytes(media.File("pictures.ogv"));
    ASSERT_FALSE(pictures.empty());
    std::atomic<test::PrivateDisplay*> display{nullptr};
    std::atomic<int> requests{0};
    test::LoopbackHttpServer server;
    server.SetHandler("/pictures", [&](HttpExchange& ex) {
        if (++requests == 1) display.load()->Hold();  // the program has asked; no window yet
        test::ServeLive(ex, pictures, {"video/ogg", pictures.size(), 0, 0, false, {}});
    });
    ASSERT_TRUE(AppendTestStation(kStation, "Pictures", server.Url("/pictures"), "2"));
    program.PlayAtStart(kStation);
    for (const int holdMs : {500, 2000, 7000}) {
        test::PrivateDisplay own;
        ASSERT_FALSE(own.Name().empty()) << "Xvfb did not start";
        display = &own;
        requests = 0;
        QProcessEnvironment env;
        env.insert("DISPLAY", QString::fromStdString(own.Name()));
        env.insert("SORVEL_START_MARKS", "1");
        auto p = program.Start(env);
        const bool asked = test::WaitFor([&] { return requests > 0; }, 30000);
        // The windows are held that long; nothing is awaited.
        test::WaitFor([] { return false; }, holdMs);
        own.Release();
        ASSERT_TRUE(asked) << "the station was never asked for:\n" << LaidOutProgram::End(*p);
        std::string terminal;
        EXPECT_TRUE(LaidOutProgram::WaitForOutput(*p, terminal, "engine plays", 30000))
            << "held " << holdMs << " ms:\n"
            << terminal;
        EXPECT_NE(terminal.find("the stream opens"), std::string::npos) << terminal;
        LaidOutProgram::End(*p);
    }
}

// Output of a tool run on the display DISPLAY names.
QByteArray Tool(const QString& program, const QStringList& args)
{
    QProcess tool;
    tool.start(program, args);
    return tool.waitForFinished(10000) ? tool.readAllStandardOutput() : QByteArray();
}

// The program's shown video window: of the station's name, as the main window is while it
// plays, and kept off the taskbar; 0 while there is none.
unsigned long ShownVideoWindow(qint64 pid, const std::string& name)
{
    const QByteArray ids =
        Tool("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid), "--name",
                         QString::fromStdString("^" + name + "$")});
    for (const QByteArray& id : ids.split('\n')) {
        const std::vector<std::string> states = test::AtomNames(id.toULong(), "_NET_WM_STATE");
        if (std::find(states.begin(), states.end(), "_NET_WM_STATE_SKIP_TASKBAR") != states.end())
            return id.toULong();
    }
    return 0;
}

// A station of sound and pictures (WebM, a key frame every 4 s): the stream opened before the
// windows plays its sound without a picture until the program's video window takes it, however
// long the windows took (the display held 2 s, and 5 s under a window manager, after the station
// was asked for). From the stream's next key frame on, its picture shows in that window.
TEST(SoundFirstLate, AStreamOfSoundAndPicturesClaimedLateShowsItsPicture)
{
    LaidOutProgram program;
    ASSERT_TRUE(program.LaidOut()) << "scripts/layout-program failed";
    test::TempDir media;
    ASSERT_TRUE(test::RunFfmpeg(media.Path(),
                                "-f lavfi -i color=c=0xF0A020:s=160x120:r=10:d=60 "
                                "-f lavfi -i sine=frequency=440:sample_rate=22050:d=60 "
                                "-c:v libvpx -g 40 -keyint_min 40 -c:a libvorbis -f webm "
                                "-shortest pictures.webm"));
    const std::string stream = test::ReadBytes(media.File("pictures.webm"));
    ASSERT_FALSE(stream.empty());
    const struct {
        int holdMs;
        bool managed;
    } cases[] = {{2000, false}, {5000, true}};
    int station = kStation;
    for (const auto& c : cases) {
        SCOPED_TRACE("held " + std::to_string(c.holdMs) + " ms" +
                     (c.managed ? " under a window manager" : ""));
        test::PrivateDisplay own;
        ASSERT_FALSE(own.Name().empty()) << "Xvfb did not start";
        // The X helpers and tools of this process reach that display; the test's own windows stay.
        const test::ScopedEnv tools("DISPLAY", own.Name());
        QProcess manager;
        if (c.managed) {
            ASSERT_EQ(test::StartOpenbox(manager, media.Path()), "");
        }
        std::atomic<int> requests{0};
        test::LoopbackHttpServer server;
        server.SetHandler("/mount", [&](HttpExchange& ex) {
            if (++requests == 1) own.Hold();  // the program has asked; no window yet
            // Two seconds at once, as a server sends its buffer, then as it comes.
            test::ServeLive(ex, stream,
                            {"video/webm", stream.size() / 30, stream.size() / 60, 0, false, {}});
        });
        ASSERT_TRUE(AppendTestStation(++station, "Orange TV", server.Url("/mount"), "2"));
        program.PlayAtStart(station);
        QProcessEnvironment env;
        env.insert("DISPLAY", QString::fromStdString(own.Name()));
        env.insert("SORVEL_START_MARKS", "1");
        auto p = program.Start(env);
        const bool asked = test::WaitFor([&] { return requests > 0; }, 30000);
        // The windows are held that long; nothing is awaited.
        test::WaitFor([] { return false; }, c.holdMs);
        own.Release();
        ASSERT_TRUE(asked) << "the station was never asked for:\n" << LaidOutProgram::End(*p);

        unsigned long video = 0;
        EXPECT_TRUE(test::WaitFor(
            [&] { return (video = ShownVideoWindow(p->processId(), "Orange TV")) != 0; }, 30000))
            << "no video window";
        QImage seen;
        EXPECT_TRUE(video && test::WaitFor(
                                 [&] {
                                     seen = QImage::fromData(Tool(
                                         "import", {"-window", QString::number(video), "png:-"}));
                                     return test::LitShare(seen) > 0.5;
                                 },
                                 15000))
            << test::LitShare(seen) << " of the video window's " << seen.width() << "x"
            << seen.height() << " pixels are lit";
        const std::string terminal = LaidOutProgram::End(*p);
        EXPECT_NE(terminal.find("the stream opens"), std::string::npos) << terminal;
        if (c.managed) {
            manager.terminate();
            manager.waitForFinished(5000);
        }
    }
}

}  // namespace
