// What a new user meets in the whole player under X11: Hide and a restore through the window
// system, a double-click on a station while single clicks play, a station whose first server
// never answers, and a terminal left quiet by the sound output. The windows are made by the
// program's own wiring; the stations stream from loopback servers.
#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QTest>
#include <QTreeView>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "WmState.h"
#include "app/PlayerProgram.h"
#include "engines/PlayerU.h"
#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "platform/media/MpvCore.h"
#include "support/TempDir.h"
#include "support/audio/SoundServer.h"
#include "support/media/LiveStation.h"
#include "support/media/NullOutputs.h"
#include "support/net/LoopbackHttpServer.h"
#include "support/qt/QtWait.h"
#include "support/stationdb/StationTableBuilder.h"
#include "ui/e2e/ProgramFolder.h"
#include "ui/main/frmMainU.h"
#include "ui/video/VideoController.h"

using namespace sorvel;
using sorvel::test::HttpExchange;
using sorvel::test::LoopbackHttpServer;
using sorvel::test::WaitForProgram;
namespace fs = std::filesystem;

namespace {

constexpr int kStation = 100001;   // plays from the live server
constexpr int kFailover = 100002;  // a silent server first, then the live one

size_t RequestsFor(const LoopbackHttpServer& server, const std::string& path)
{
    size_t n = 0;
    for (const auto& r : server.Requests()) n += r.target == path;
    return n;
}

// Everything written to the process's stderr while it lives goes to a file instead.
class StderrCapture {
public:
    explicit StderrCapture(std::string file) : file_(std::move(file))
    {
        std::fflush(stderr);
        saved_ = ::dup(2);
        const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StderrCapture() { Stop(); }
    std::string Stop()
    {
        if (saved_ >= 0) {
            std::fflush(stderr);
            ::dup2(saved_, 2);
            ::close(saved_);
            saved_ = -1;
        }
        std::ifstream in(file_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string file_;
    int saved_ = -1;
};

struct FirstUserTest : testing::Test {
    test::TempDir tmp;
    LoopbackHttpServer server;
    std::unique_ptr<TPlayerProgram> program;

    void SetUp() override
    {
        test::MakeLoopbackProgram(tmp, server, kStation);
        // Accepts and reads the request, then never answers.
        server.SetHandler("/silent", [](HttpExchange& ex) {
            while (!ex.Stopping()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        });
        ASSERT_TRUE(AppendTestStation(kFailover, "Slow FM",
                                      server.Url("/silent") + "||" + server.Url("/live")));
    }

    void TearDown() override
    {
        if (program) program->Main().close();
        program.reset();
    }

    // The program with single clicks playing (the setting a new user starts with).
    void Start(WmpControlOptions engineOptions = test::NullOutputOptions())
    {
        test::WriteLines(tmp.File("User.ini"), {"[Language]", "CurLng=eng", "[frmPlayList]",
                                                "ClickMode=1", "[Options]", "TrayIconVisible=0"});
        TPlayerOptions options;
        options.engineOptions = std::move(engineOptions);
        options.exitOnSignals = false;
        program = std::make_unique<TPlayerProgram>(std::move(options));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&program->Main()));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(program->Main().PlayList()));
    }

    TVideoController& Ctrl() { return *program->Main().Video(); }
    std::function<bool()> Playing()
    {
        return [this] { return Ctrl().Engine() && Ctrl().Engine()->State == psPlaying; };
    }
};

TEST_F(FirstUserTest, RestoredThroughTheWindowSystemAfterHideShowsThePlayList)
{
    Start();
    TfrmMain& main = program->Main();
    auto* hide = main.findChild<QAction*>("nHide");
    auto* show = main.findChild<QAction*>("nShow");
    ASSERT_TRUE(hide && show);
    hide->trigger();
    EXPECT_TRUE(WaitForProgram([&] { return !main.PlayList()->isVisible(); }));
    EXPECT_TRUE(show->isVisible());

    // The window manager iconifies the window, then the user clicks its taskbar button.
    ASSERT_TRUE(test::SetWmState(main.winId(), true));
    WaitForProgram([] { return false; }, 300);
    ASSERT_TRUE(test::SetWmState(main.winId(), false));
    EXPECT_TRUE(WaitForProgram([&] { return main.PlayList()->isVisible(); }))
        << "the playlist stayed hidden";
    EXPECT_TRUE(hide->isVisible());
    EXPECT_FALSE(show->isVisible()) << "the menu still offers Show";
}

TEST_F(FirstUserTest, WindowsCarryTheProgramsIcon)
{
    Start();
    for (QWidget* w : {static_cast<QWidget*>(&program->Main()),
                       static_cast<QWidget*>(program->Main().PlayList())})
        EXPECT_FALSE(w->windowIcon().pixmap(32, 32).isNull()) << w->objectName().toStdString();
}

TEST_F(FirstUserTest, DoubleClickWhileSingleClicksPlayConnectsOnce)
{
    Start();
    auto* tree = program->Main().PlayList()->findChild<QTreeView*>("rtvRadio");
    ASSERT_TRUE(tree);
    const QModelIndex group = test::FindRow(*tree->model(), "Loopback");
    ASSERT_TRUE(group.isValid());
    tree->expand(group);
    ASSERT_TRUE(WaitForProgram([&] { return tree->model()->rowCount(group) == 1; }));
    const QModelIndex station = test::FindRow(*tree->model(), "Loopback FM", group);
    ASSERT_TRUE(station.isValid());
    const QPoint at = tree->viewport()->mapToGlobal(tree->visualRect(station).center());

    // A real double-click through the X server, its second click once the first click's
    // stream has connected (a slow double-click, as the desktop may allow).
    QApplication::setDoubleClickInterval(5000);
    auto click = [&] {
        QProcess xdotool;
        xdotool.start("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()),
                                  "click", "1"});
        return xdotool.waitForFinished(5000);
    };
    ASSERT_TRUE(click());
    ASSERT_TRUE(WaitForProgram([&] { return RequestsFor(server, "/live") == 1; }));
    ASSERT_TRUE(click());
    ASSERT_TRUE(WaitForProgram(Playing())) << "the station never played";
    EXPECT_EQ(Ctrl().CurrentStation, kStation);
    WaitForProgram([] { return false; }, 1500);  // a second opening would have connected by now
    EXPECT_EQ(RequestsFor(server, "/live"), 1u);
    EXPECT_TRUE(Playing()());
}

TEST_F(FirstUserTest, SilentFirstServerFailsOverWithinTheBound)
{
    Start();
    const auto start = std::chrono::steady_clock::now();
    Ctrl().PlayStation(kFailover);
    ASSERT_TRUE(WaitForProgram(Playing(), (kSilentServerSeconds + 10) * 1000))
        << "still waiting on the silent server";
    const auto seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The address that played (the statistics may have moved it to the front).
    EXPECT_EQ(Ctrl().Urls().at(Ctrl().UrlIndex()), server.Url("/live"));
    EXPECT_EQ(RequestsFor(server, "/live"), 1u);
    EXPECT_EQ(RequestsFor(server, "/silent"), 1u);
    EXPECT_GE(seconds, kSilentServerSeconds - 1);
    std::printf("failover after %.1f s (bound %d s)\n", seconds, kSilentServerSeconds);
}

TEST_F(FirstUserTest, SoundOutputWritesNothingToTheTerminal)
{
    if (!test::SoundServerRunning()) GTEST_SKIP() << test::kNoSoundServer;
    WmpControlOptions options;  // the program's own choice of sound output
    options.netSettings = [] { return MpvNetSettings{}; };
    Start(options);
    StderrCapture capture(tmp.File("stderr.txt"));
    Ctrl().PlayStation(kStation);
    const bool played = WaitForProgram(Playing());
    WaitForProgram([] { return false; }, 2000);  // and keeps playing a while
    Ctrl().StopPlay();
    WaitForProgram([] { return false; }, 500);
    const std::string text = capture.Stop();
    ASSERT_TRUE(played);
    EXPECT_EQ(text, "") << "the terminal got:\n" << text;
}

}  // namespace
