// The player as a user meets it: the program's windows made by the same wiring main() uses, over
// a program folder whose station streams from a loopback server; the station is double-clicked in
// the tree, plays, and the Exit command saves the settings and the station's statistics.
#include <dlfcn.h>

#include <QLabel>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/PlayerProgram.h"
#include "engines/PlayerU.h"
#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "platform/IniFile.h"
#include "stationdb/RadioTextDB.h"
#include "support/net/LoopbackHttpServer.h"
#include "ui/VideoController.h"
#include "ui/frmMainU.h"
#include "ui/frmVideoU.h"

using namespace sorvel;
using sorvel::test::HttpExchange;
using sorvel::test::LoopbackHttpServer;
namespace fs = std::filesystem;

// The software GL driver behind the video picture and the X connection keep a few blocks until
// the process ends; the driver stays loaded so its blocks are told apart by name.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libxcb\n";
}

namespace {

const bool kGlDriverPinned =
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE) != nullptr;

constexpr int kStation = 100001;
constexpr int kRate = 48000;

void PutLe(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// 16-bit mono tone of the given length, with a WAV header of unknown length first when asked.
std::string Tone(double seconds, bool header)
{
    std::string s;
    if (header) {
        s = "RIFF";
        PutLe(s, 0xFFFFFFFFu, 4);
        s += "WAVEfmt ";
        for (auto [v, n] :
             {std::pair{16u, 4}, {1u, 2}, {1u, 2}, {kRate, 4}, {kRate * 2u, 4}, {2u, 2}, {16u, 2}})
            PutLe(s, v, n);
        s += "data";
        PutLe(s, 0xFFFFFFFFu, 4);
    }
    for (int i = 0; i < static_cast<int>(kRate * seconds); ++i)
        PutLe(s,
              static_cast<uint16_t>(
                  static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * i / kRate))),
              2);
    return s;
}

// An endless live station: a burst, then tone at about real-time pace until the server stops.
void ServeLiveStation(HttpExchange& ex)
{
    if (!ex.Write("HTTP/1.0 200 OK\r\nContent-Type: audio/wav\r\n\r\n") ||
        !ex.Write(Tone(1.5, true)))
        return;
    const std::string more = Tone(0.1, false);
    while (!ex.Stopping() && ex.Write(more))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

void WriteLines(const fs::path& file, const std::vector<std::string>& lines)
{
    std::ofstream f(file, std::ios::binary);
    for (const auto& l : lines) f << l << "\r\n";
}

bool WaitFor(const std::function<bool()>& done, int ms = 15000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QTest::qWait(10);
    }
    return true;
}

QModelIndex FindRow(const QAbstractItemModel& model, const QString& caption,
                    const QModelIndex& parent = {})
{
    for (int row = 0; row < model.rowCount(parent); ++row)
        if (model.index(row, 0, parent).data().toString() == caption)
            return model.index(row, 0, parent);
    return {};
}

struct PlayerEndToEndTest : testing::Test {
    fs::path dir = fs::temp_directory_path() / ("sorvel-e2e-" + std::to_string(::getpid()));
    LoopbackHttpServer server;

    void SetUp() override
    {
        fs::remove_all(dir);
        SetAppPathForTesting(dir.string());
        CurrentLanguage = "eng";
        const fs::path data = GetDataPath();
        fs::create_directories(data);
        server.SetHandler("/live", ServeLiveStation);

        TRadioTable table;
        table.SelectTableForId(kStation);
        table.ClearFields();
        table.VID = std::to_string(kStation);
        table.VRadioName = "Loopback FM";
        table.VFormat = "2";
        table.VStreamURL = server.Url("/live");
        table.Open();
        ASSERT_TRUE(table.AppendStation());
        table.Close();

        WriteLines(data / "treesys.dat",
                   {"4/-1/-97/Recently Played=recent.dat", "5/-1/-20/Loopback=loop.dat"});
        WriteLines(data / "recent.dat", {"4/-1/-97/Recently Played"});
        WriteLines(data / "loop.dat",
                   {"5/-1/-20/Loopback", "\t0/-1/" + std::to_string(kStation) + "/Loopback FM"});
        // Single clicks do not play here, so the double-click is what starts the station.
        WriteLines(dir / "User.ini", {"[Language]", "CurLng=eng", "[frmPlayList]", "ClickMode=0"});
    }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(PlayerEndToEndTest, DoubleClickedStationPlaysAndExitSavesIt)
{
    TPlayerOptions options;
    options.engineOptions.ao = "null";
    options.engineOptions.vo = "null";
    options.engineOptions.netSettings = [] { return MpvNetSettings{}; };
    options.exitOnSignals = false;
    auto program = std::make_unique<TPlayerProgram>(std::move(options));
    TfrmMain& main = program->Main();
    ASSERT_EQ(frmMain, &main);
    ASSERT_TRUE(frmSorvelVideo);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.PlayList()));
    EXPECT_FALSE(frmSorvelVideo->isVisible()) << "the video window shows only with video";

    auto* tree = main.PlayList()->findChild<QTreeView*>("rtvRadio");
    ASSERT_TRUE(tree);
    const QModelIndex group = FindRow(*tree->model(), "Loopback");
    ASSERT_TRUE(group.isValid());
    tree->expand(group);
    ASSERT_TRUE(WaitFor([&] { return tree->model()->rowCount(group) == 1; }));
    const QModelIndex station = FindRow(*tree->model(), "Loopback FM", group);
    ASSERT_TRUE(station.isValid());
    const QPoint at = tree->visualRect(station).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    TVideoController& ctrl = *main.Video();
    EXPECT_EQ(ctrl.Engine(), nullptr) << "a single click played with the click mode off";
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);

    ASSERT_TRUE(WaitFor([&] { return ctrl.Engine() && ctrl.Engine()->State == psPlaying; }))
        << "the double-clicked station never played";
    EXPECT_EQ(ctrl.CurrentStation, kStation);
    EXPECT_EQ(main.findChild<QLabel*>("slblState")->text().toStdString(), UIStr[33]);
    EXPECT_EQ(main.findChild<QLabel*>("slblRadioName")->text(), "Loopback FM");
    EXPECT_FALSE(frmSorvelVideo->isVisible()) << "a sound-only stream showed the video window";

    main.close();  // the Exit command
    EXPECT_FALSE(main.isVisible());
    EXPECT_FALSE(main.PlayList()->isVisible());
    program.reset();
    EXPECT_EQ(frmMain, nullptr);
    EXPECT_EQ(frmSorvelVideo, nullptr);

    const IniFile user(GetUserIniFileName());
    EXPECT_EQ(user.ReadInteger("Player", "CurPlayID", 0), kStation);
    EXPECT_EQ(user.ReadInteger("Player", "RootNodeIndex", -1), 1) << "the Loopback group";
    EXPECT_EQ(user.ReadString("Language", "CurLng", ""), "eng");
    EXPECT_EQ(user.ReadInteger("frmPlayList", "ClickMode", 1), 0);
    // The tree was saved too: the station heads the recently played group.
    std::ifstream recent(fs::path(GetDataPath()) / "recent.dat");
    const std::string recentText((std::istreambuf_iterator<char>(recent)), {});
    EXPECT_NE(recentText.find("/100001/Loopback FM"), std::string::npos) << recentText;

    TRadioTable table;
    table.SelectTableForId(kStation);
    table.Open();
    table.ReadStationByID(kStation);
    table.Close();
    EXPECT_EQ(table.VValidity, "4") << "connected within ten seconds";
}

TEST_F(PlayerEndToEndTest, VideoWindowAppearsOnlyWhileAStreamWithVideoPlays)
{
    TPlayerOptions options;
    options.engineOptions.ao = "null";  // the video goes to the control's own X11 window
    options.engineOptions.netSettings = [] { return MpvNetSettings{}; };
    options.exitOnSignals = false;
    auto program = std::make_unique<TPlayerProgram>(std::move(options));
    TVideoController& ctrl = *program->Main().Video();
    ctrl.PlayUrl("av://lavfi:testsrc=size=160x120:rate=10", "Test picture", '2');
    ASSERT_TRUE(WaitFor([&] { return ctrl.Engine() && ctrl.Engine()->State == psPlaying; }));
    EXPECT_TRUE(WaitFor([] { return frmSorvelVideo->isVisible(); }));
    ctrl.StopPlay();
    EXPECT_TRUE(WaitFor([] { return !frmSorvelVideo->isVisible(); }));
    program->Main().close();
}

}  // namespace
