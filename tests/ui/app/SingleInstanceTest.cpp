// One player per user: the lock, the show message, and the real program started twice.
#include "platform/SingleInstance.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <filesystem>
#include <fstream>
#include <functional>

#include "app/StartUp.h"
#include "support/ProcessMaps.h"
#include "support/TempDir.h"
#include "support/qt/QtWait.h"

using namespace sorvel;
using sorvel::test::WaitFor;
namespace fs = std::filesystem;

namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(dir_ / "runtime");
        fs::permissions(dir_ / "runtime", fs::perms::owner_all);
        // The program runs from its own folder (its settings land there), found by its path.
        fs::create_directories(dir_ / "program");
        std::error_code ec;
        fs::create_hard_link(SORVEL_EXE, dir_ / "program" / "Sorvel", ec);
        if (ec) fs::copy_file(SORVEL_EXE, dir_ / "program" / "Sorvel");
    }

    std::string Runtime() const { return (dir_ / "runtime").string(); }

    // The first copy has made its windows and listens for a second start.
    bool Answers()
    {
        SingleInstance probe(kSorvelInstanceGuid, Runtime());
        return WaitFor([&] { return PostShowMessage(probe.SocketName(), 200); }, 15000);
    }

    // Ends a copy as the end of a session does.
    static void End(QProcess& program)
    {
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        ASSERT_TRUE(program.waitForFinished(15000));
    }

    std::unique_ptr<QProcess> Start(
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment())
    {
        auto p = std::make_unique<QProcess>();
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(Runtime()));
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(QString::fromStdString((dir_ / "program" / "Sorvel").string()), {});
        EXPECT_TRUE(p->waitForStarted(5000));
        return p;
    }

    test::TempDir tmp_;
    const fs::path dir_{tmp_.Path()};
};

}  // namespace

TEST(FinishUpdate, NeedsTwoArgumentsAndANumericProcessId)
{
    struct Case {
        std::vector<std::string> args;
        bool finish;
    };
    const Case cases[] = {
        {{}, false},
        {{"1234"}, false},
        {{"1234", "/opt/Sorvel/"}, true},
        {{"0", "/opt/Sorvel/"}, true},  // a wrong id still ends the staged copy
        {{"-platform", "xcb"}, false},
        {{"12a", "/opt/Sorvel/"}, false},
        {{"", "/opt/Sorvel/"}, false},
        {{"99999999999", "/x/"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FinishSelfUpdate(c.args), c.finish)
            << (c.args.empty() ? std::string("<none>") : c.args[0]);
}

TEST_F(SingleInstanceTest, OnlyOneHolderUntilItIsGone)
{
    auto first = std::make_unique<SingleInstance>(kSorvelInstanceGuid, Runtime());
    ASSERT_TRUE(first->TryAcquire());
    SingleInstance second(kSorvelInstanceGuid, Runtime());
    EXPECT_FALSE(second.TryAcquire());
    EXPECT_TRUE(second.AnotherIsRunning());
    first.reset();
    EXPECT_TRUE(second.TryAcquire());
    EXPECT_FALSE(second.AnotherIsRunning());
}

TEST_F(SingleInstanceTest, ShowMessageReachesTheServerOncePerPost)
{
    SingleInstance lock(kSorvelInstanceGuid, Runtime());
    ASSERT_TRUE(lock.TryAcquire());
    int shows = 0;
    InstanceServer server(lock.SocketName(), [&] { ++shows; });
    ASSERT_TRUE(server.Listen());
    EXPECT_TRUE(PostShowMessage(lock.SocketName()));
    EXPECT_TRUE(PostShowMessage(lock.SocketName()));
    EXPECT_TRUE(WaitFor([&] { return shows == 2; }));
    server.deleteLater();
}

TEST_F(SingleInstanceTest, PostWithNobodyListeningFails)
{
    SingleInstance lock(kSorvelInstanceGuid, Runtime());
    EXPECT_FALSE(PostShowMessage(lock.SocketName(), 200));
}

TEST_F(SingleInstanceTest, SecondStartSendsOneShowMessageAndEnds)
{
    SingleInstance lock(kSorvelInstanceGuid, Runtime());
    ASSERT_TRUE(lock.TryAcquire());
    int shows = 0;
    InstanceServer server(lock.SocketName(), [&] { ++shows; });
    ASSERT_TRUE(server.Listen());

    auto second = Start();
    // A copy that opened a window would run its loop and never end by itself.
    ASSERT_TRUE(WaitFor([&] { return second->state() == QProcess::NotRunning; }));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    ASSERT_TRUE(WaitFor([&] { return shows >= 1; }));
    WaitFor([] { return false; }, 200);  // anything more it sent has arrived by now
    EXPECT_EQ(shows, 1);
    EXPECT_FALSE(fs::exists(dir_ / "program" / "User.ini"));
}

TEST_F(SingleInstanceTest, KilledFirstCopyLeavesTheWayFree)
{
    SingleInstance probe(kSorvelInstanceGuid, Runtime());
    auto first = Start();
    ASSERT_TRUE(Answers());
    ::kill(static_cast<pid_t>(first->processId()), SIGKILL);
    ASSERT_TRUE(first->waitForFinished(5000));

    // Its lock went with it; the socket file it left behind does not stop a new first copy.
    auto next = Start();
    ASSERT_TRUE(Answers());
    EXPECT_EQ(next->state(), QProcess::Running);
    EXPECT_FALSE(probe.TryAcquire());

    // The end of a session closes it like the Exit command: settings saved, exit code 0.
    End(*next);
    EXPECT_EQ(next->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(next->exitCode(), 0);
    EXPECT_TRUE(fs::exists(dir_ / "program" / "User.ini"));
}

TEST(DisplayProblem, OnlyTheX11PlatformNeedsADisplay)
{
    const auto opens = [](const char*) { return true; };
    const auto fails = [](const char*) { return false; };
    struct Case {
        std::vector<std::string> args;
        const char* platform;
        const char* display;
        bool canOpen;
        const char* problem;  // "" none
    };
    const Case cases[] = {
        {{}, nullptr, ":0", true, ""},
        {{}, nullptr, nullptr, true, "DISPLAY is not set"},
        {{}, nullptr, "", true, "DISPLAY is not set"},
        {{}, nullptr, ":9", false, "cannot open display \":9\""},
        {{}, "xcb", nullptr, true, "DISPLAY is not set"},
        {{}, "offscreen", nullptr, true, ""},
        {{"-platform", "offscreen"}, nullptr, nullptr, true, ""},
        {{"-platform", "xcb"}, "offscreen", nullptr, true, "DISPLAY is not set"},
    };
    for (const auto& c : cases) {
        const std::string problem =
            DisplayProblem(c.args, c.platform, c.display, c.canOpen ? opens : fails);
        if (*c.problem)
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        else
            EXPECT_EQ(problem, "") << (c.platform ? c.platform : "-");
    }
}

TEST(SessionBusAddressToSet, OnlyWhenNoBusCanBeFound)
{
    const auto userBus = [](const std::string& file) { return file == "/run/user/7/bus"; };
    struct Case {
        const char* address;
        const char* runtimeDir;
        std::string set;
    };
    const Case cases[] = {
        {"unix:path=/run/user/7/bus", "/run/user/7", ""},
        {"unix:path=/elsewhere", nullptr, ""},
        {nullptr, "/run/user/7", ""},  // libdbus finds the user bus by itself
        {"", "/run/user/7", ""},
        {nullptr, "/run/user/8", kNoSessionBus},
        {nullptr, nullptr, kNoSessionBus},
        {"", "", kNoSessionBus},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SessionBusAddressToSet(c.address, c.runtimeDir, userBus), c.set)
            << (c.address ? c.address : "-") << " " << (c.runtimeDir ? c.runtimeDir : "-");
}

// Started where there is no session bus, the program comes up without having one started for
// the display: the bus launcher on the path is never run.
TEST_F(SingleInstanceTest, StartWithoutASessionBusLaunchesNone)
{
    const fs::path bin = dir_ / "bin", launched = dir_ / "launched";
    fs::create_directories(bin);
    {
        std::ofstream script(bin / "dbus-launch");
        script << "#!/bin/sh\ntouch '" << launched.string() << "'\nexit 1\n";
    }
    fs::permissions(bin / "dbus-launch", fs::perms::owner_all);
    auto env = QProcessEnvironment::systemEnvironment();
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    env.insert("PATH", QString::fromStdString(bin.string()) + ":" + env.value("PATH"));
    auto first = Start(env);
    // It answers once its windows are made, the list views with them.
    ASSERT_TRUE(Answers());
    EXPECT_FALSE(fs::exists(launched));
    End(*first);
}

// The player library is loaded by a start that plays at once, while its windows are made; a
// start that does not play leaves it out of the process.
TEST_F(SingleInstanceTest, PlayerLibraryLoadsOnlyForAStartThatPlays)
{
    for (const bool autoPlay : {false, true}) {
        std::ofstream(dir_ / "program" / "User.ini")
            << "[Options]\r\nAutoPlay=" << (autoPlay ? 1 : 0) << "\r\n";
        auto program = Start();
        const std::string maps = "/proc/" + std::to_string(program->processId()) + "/maps";
        const auto loaded = [&] { return test::MapsHold(maps, "libmpv"); };
        ASSERT_TRUE(Answers());
        if (autoPlay)
            EXPECT_TRUE(WaitFor(loaded, 15000)) << "AutoPlay on: not loaded";
        else
            EXPECT_FALSE(loaded()) << "AutoPlay off: loaded";
        End(*program);
    }
}

TEST_F(SingleInstanceTest, WithoutADisplayOneLineAndExitCodeOne)
{
    auto p = std::make_unique<QProcess>();
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(Runtime()));
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    env.remove("DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    env.remove("WAYLAND_DISPLAY");
    p->setProcessEnvironment(env);
    p->start(QString::fromStdString((dir_ / "program" / "Sorvel").string()), {});
    ASSERT_TRUE(p->waitForFinished(15000));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 1);
    const QString err = QString::fromLocal8Bit(p->readAllStandardError());
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    EXPECT_TRUE(err.contains("needs an X11 display")) << err.toStdString();
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
