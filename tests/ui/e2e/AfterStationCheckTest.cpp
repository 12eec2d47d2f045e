// The program as laid out for the user, under a window manager, with a group of loopback
// stations of every kind: an MP3, an Ogg and a WebM video mount, a page whose Windows Media
// object plays the Ogg mount, a file and a dead address; the video station plays from the start.
// Twice in one run, the station checker (Test Radio) tests the group through its window and keys,
// then the tree plays the dead station and the page station: the program lives on after each and
// plays the page's stream; the video station plays again afterwards. The terminal stays free of
// X errors, the decoders' lines and the GL driver's warnings, and the log of X errors. The video
// window first opens clear of the main and playlist windows, inside the work area.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "WmState.h"
#include "platform/IniFile.h"
#include "support/audio/SinkInputs.h"
#include "support/audio/SoundServer.h"
#include "support/media/FfmpegMedia.h"
#include "support/media/LiveStation.h"
#include "support/net/LoopbackHttpServer.h"
#include "support/qt/QtWait.h"
#include "support/stationdb/StationTableBuilder.h"
#include "ui/e2e/LaidOutProgram.h"

using namespace sorvel;
using sorvel::test::HttpExchange;
using sorvel::test::LaidOutProgram;

namespace {

// In the group's order. The video station comes first: the checker's second run starts with
// the engine its first run ended with, kept while its window was closed.
enum Station { kVideo = 100001, kMp3, kOgg, kPage, kFile, kDead };

std::string Run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(10000)) return {};
    return p.readAllStandardOutput().toStdString();
}

// The program's shown top-level window of this title; 0 while there is none.
unsigned long ShownWindow(qint64 pid, const std::string& title)
{
    std::istringstream ids(
        Run("xdotool", {"search", "--all", "--onlyvisible", "--pid", QString::number(pid), "--name",
                        QString::fromStdString("^" + title + "$")}));
    const std::vector<unsigned long> managed = test::ManagedWindows();
    for (unsigned long id = 0; ids >> id;)
        if (std::find(managed.begin(), managed.end(), id) != managed.end()) return id;
    return 0;
}

bool Keys(const QStringList& keys)
{
    QProcess xdotool;
    xdotool.start("xdotool", QStringList{"key", "--clearmodifiers", "--delay", "150"} + keys);
    return xdotool.waitForFinished(10000) && xdotool.exitCode() == 0;
}

bool Click(int x, int y)
{
    QProcess xdotool;
    xdotool.start("xdotool",
                  {"mousemove", "--sync", QString::number(x), QString::number(y), "click", "1"});
    return xdotool.waitForFinished(10000) && xdotool.exitCode() == 0;
}

bool Activate(unsigned long window)
{
    QProcess xdotool;
    xdotool.start("xdotool", {"windowactivate", "--sync", QString::number(window)});
    return xdotool.waitForFinished(10000) && xdotool.exitCode() == 0;
}

size_t RequestsFor(const test::LoopbackHttpServer& server, const std::string& path)
{
    size_t n = 0;
    for (const auto& r : server.Requests()) n += r.target == path;
    return n;
}

test::ScreenRect Seen(unsigned long window)
{
    return test::FramedGeometry(window).value_or(test::RootGeometry(window));
}

bool Overlap(const test::ScreenRect& a, const test::ScreenRect& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

// Still running; else what it wrote before it ended.
testing::AssertionResult Alive(QProcess& p)
{
    if (p.state() == QProcess::Running) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the program ended with " << p.exitCode() << ":\n"
                                       << p.readAll().toStdString();
}

std::string Describe(const test::ScreenRect& r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

struct AfterStationCheckTest : testing::Test {
    LaidOutProgram program;
    test::LoopbackHttpServer server;
    test::TempDir media;
    QProcess manager;

    void SetUp() override
    {
        ASSERT_TRUE(program.LaidOut()) << "scripts/layout-program failed";
        ASSERT_TRUE(test::SoundServerRunning()) << test::kNoSoundServer;
        ASSERT_EQ(test::StartOpenbox(manager, media.Path()), "");
        ServeStations();
        WriteGroup();
        test::WriteLines(
            program.Folder() + "User.ini",
            {"[Language]", "CurLng=eng", "[Player]", "CurPlayID=" + std::to_string(kVideo),
             "[Options]", "AutoPlay=1", "EnableSound=0", "EnabledHotkeys=0", "TrayIconVisible=0"});
    }

    void TearDown() override
    {
        manager.terminate();
        manager.waitForFinished(5000);
    }

    void ServeStations()
    {
        const std::string mp3 = test::MakeMp3(media.Path(), 10);
        const std::string ogg = test::MakeOgg(media.Path(), 300, false);
        const std::string webm = test::MakeJoinedWebm(media.Path(), 300);
        ASSERT_FALSE(mp3.empty() || ogg.empty() || webm.empty()) << "ffmpeg failed";
        test::LiveStation mount;
        mount.mp3 = mp3;
        server.SetHandler("/mp3", [mount](HttpExchange& ex) { test::ServeLiveStation(ex, mount); });
        const auto live = [&](const std::string& bytes, const char* type) {
            const size_t rate = bytes.size() / 300;
            return [bytes, rate, type](HttpExchange& ex) {
                test::ServeLive(ex, bytes, {type, rate * 2, rate, 0, true, {}});
            };
        };
        server.SetHandler("/ogg", live(ogg, "audio/ogg"));
        server.SetHandler("/webm", live(webm, "video/webm"));
        test::ServeObjectPages(server, server.Url("/ogg"));
        const std::string file = media.Write("file.mp3", mp3);
        const struct {
            Station id;
            const char* name;
            std::string address;
            const char* kind;
        } stations[] = {
            {kVideo, "Video Station", server.Url("/webm"), "2"},
            {kMp3, "MP3 Station", server.Url("/mp3"), "2"},
            {kOgg, "Ogg Station", server.Url("/ogg"), "2"},
            {kPage, "Page Station", server.Url("/wm.html"), "6"},
            {kFile, "File Station", file, "0"},
            {kDead, "Dead Station", server.Url("/dead"), "2"},
        };
        std::vector<std::string> group{"5/-1/-20/Loopback"};
        for (const auto& s : stations) {
            ASSERT_TRUE(AppendTestStation(s.id, s.name, s.address, s.kind));
            group.push_back("\t0/-1/" + std::to_string(s.id) + "/" + s.name);
        }
        test::WriteLines(program.Folder() + "Data/eng/loop.dat", group);
    }

    // The group goes last in the shipped tree, so End reaches it.
    void WriteGroup()
    {
        std::ofstream tree(program.Folder() + "Data/eng/treesys.dat",
                           std::ios::binary | std::ios::app);
        tree << "5/-1/-20/Loopback=loop.dat\r\n";
    }

    // Test Radio on the group, through the keys: the group selected in the tree, Ctrl+T, Go,
    // OK on "Done!".
    void CheckTheGroup(QProcess& p, unsigned long list)
    {
        const qint64 pid = p.processId();
        ASSERT_TRUE(Activate(list));
        // End and Left reach the group whether it is open or not.
        ASSERT_TRUE(Keys({"End", "Left", "ctrl+t"}));
        ASSERT_TRUE(test::WaitFor([&] { return ShownWindow(pid, "Test Radio") != 0; }, 10000))
            << "no Test Radio window";
        // A click into the result list below the buttons, then Tab: Go has the focus (the
        // buttons lead the window's focus chain, the list ends it).
        const test::ScreenRect dialog = test::RootGeometry(ShownWindow(pid, "Test Radio"));
        ASSERT_TRUE(Click(dialog.x + dialog.width / 2, dialog.y + dialog.height * 3 / 4));
        ASSERT_TRUE(Keys({"Tab", "space"}));
        test::WaitFor(
            [&] { return ShownWindow(pid, "Information") != 0 || p.state() != QProcess::Running; },
            120000);
        ASSERT_TRUE(Alive(p));
        ASSERT_NE(ShownWindow(pid, "Information"), 0u) << "the check never said Done!";
        ASSERT_TRUE(Activate(ShownWindow(pid, "Information")));
        ASSERT_TRUE(Keys({"Return"}));
        ASSERT_TRUE(test::WaitFor([&] { return ShownWindow(pid, "Test Radio") == 0; }, 10000))
            << "Test Radio stayed open";
        ASSERT_TRUE(Alive(p));
    }

    // The dead station, then the page station, played from the tree: the page's object plays
    // the Ogg mount, and the program lives on.
    void PlayDeadThenPage(QProcess& p, unsigned long list)
    {
        const size_t dead = RequestsFor(server, "/dead"), page = RequestsFor(server, "/wm.html"),
                     ogg = RequestsFor(server, "/ogg");
        ASSERT_TRUE(Activate(list));
        // The group open (Right opens it, or steps into it when open), the last station is Dead.
        ASSERT_TRUE(Keys({"End", "Left", "Right", "End", "Return"}));
        ASSERT_TRUE(test::WaitFor([&] { return RequestsFor(server, "/dead") > dead; }, 20000))
            << "the dead station was not played";
        ASSERT_TRUE(Keys({"Up", "Up", "Return"}));  // past File to Page
        const auto pagePlays = [&] {
            return RequestsFor(server, "/wm.html") > page && RequestsFor(server, "/ogg") > ogg &&
                   test::SinkInputsOf(p.processId()) > 0;
        };
        test::WaitFor([&] { return pagePlays() || p.state() != QProcess::Running; }, 30000);
        ASSERT_TRUE(Alive(p));
        EXPECT_TRUE(pagePlays()) << "the page's stream never played";
    }
};

TEST_F(AfterStationCheckTest, TheProgramLivesOnAfterTestRadioAndPlaysThePageStation)
{
    auto p = program.Start();
    const qint64 pid = p->processId();
    ASSERT_GE(LaidOutProgram::FirstSound(*p, 30000), 0) << "the video station never sounded";
    unsigned long list = 0, main = 0, video = 0;
    ASSERT_TRUE(test::WaitFor(
        [&] {
            list = ShownWindow(pid, "Sorvel - Play List");
            main = ShownWindow(pid, "Sorvel");
            video = ShownWindow(pid, "Video Station");
            return list && main && video;
        },
        20000))
        << "windows shown: playlist " << list << ", main " << main << ", video " << video;

    // Where the video window first opened: clear of both windows, inside the work area.
    const std::optional<test::ScreenRect> area = test::ManagerWorkArea();
    ASSERT_TRUE(area);
    const test::ScreenRect v = Seen(video), m = Seen(main), l = Seen(list);
    EXPECT_FALSE(Overlap(v, m)) << "video " << Describe(v) << " over main " << Describe(m);
    EXPECT_FALSE(Overlap(v, l)) << "video " << Describe(v) << " over playlist " << Describe(l);
    EXPECT_TRUE(v.x >= area->x && v.y >= area->y && v.x + v.width <= area->x + area->width &&
                v.y + v.height <= area->y + area->height)
        << "video " << Describe(v) << " outside the work area " << Describe(*area);

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        CheckTheGroup(*p, list);
        ASSERT_FALSE(HasFatalFailure());
        PlayDeadThenPage(*p, list);
        ASSERT_FALSE(HasFatalFailure());
    }
    // The video station plays again, in its window.
    const size_t webm = RequestsFor(server, "/webm");
    ASSERT_TRUE(Activate(list));
    ASSERT_TRUE(Keys({"Up", "Up", "Up", "Return"}));  // from Page past Ogg and MP3
    EXPECT_TRUE(test::WaitFor(
        [&] { return RequestsFor(server, "/webm") > webm && ShownWindow(pid, "Video Station"); },
        30000))
        << "the video station did not show its picture window again";

    const std::string terminal = LaidOutProgram::End(*p);
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0) << terminal;
    std::string found;
    for (const char* mark : {"X Error", "Discarding interframe", "QOpenGLContext", "QRhiGles2"})
        if (terminal.find(mark) != std::string::npos) found += std::string(" \"") + mark + "\"";
    EXPECT_EQ(found, "") << "the terminal got:\n" << terminal;
    std::ifstream log(program.Folder() + "Sorvel.log");
    const std::string logged((std::istreambuf_iterator<char>(log)), {});
    EXPECT_EQ(logged.find("X error"), std::string::npos) << logged;
    // The session's settings were saved at the end.
    EXPECT_EQ(IniFile(program.Folder() + "User.ini").ReadInteger("Player", "CurPlayID", 0), kVideo);
}

}  // namespace
