// The player as a user meets it: the program's windows made by the same wiring main() uses, over
// a program folder whose station streams from a loopback server; the station is double-clicked in
// the tree, plays, and the Exit command saves the settings and the station's statistics; a file
// no decoder reads, opened from the main menu, ends stopped.
#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/PlayerProgram.h"
#include "engines/PlayerU.h"
#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "network/ThreadsManagerU.h"
#include "platform/IniFile.h"
#include "stationdb/RadioTextDB.h"
#include "support/FileOpens.h"
#include "support/TempDir.h"
#include "support/audio/SoundServer.h"
#include "support/media/LiveStation.h"
#include "support/media/UndecodableMedia.h"
#include "support/net/LoopbackHttpServer.h"
#include "support/qt/QtWait.h"
#include "support/stationdb/StationTableBuilder.h"
#include "ui/controls/MyScrollLabel.h"
#include "ui/dialogs/DialogTesting.h"
#include "ui/e2e/ProgramFolder.h"
#include "ui/main/frmMainU.h"
#include "ui/video/VideoController.h"
#include "ui/video/frmVideoU.h"

using namespace sorvel;
using sorvel::test::HttpExchange;
using sorvel::test::LoopbackHttpServer;
using sorvel::test::WaitForProgram;
namespace fs = std::filesystem;

namespace {

constexpr int kStation = 100001;

struct PlayerEndToEndTest : testing::Test {
    test::TempDir tmp;
    LoopbackHttpServer server;

    void SetUp() override
    {
        test::MakeLoopbackProgram(tmp, server, kStation, {"4/-1/-97/Recently Played=recent.dat"});
        test::WriteLines(fs::path(GetDataPath()) / "recent.dat", {"4/-1/-97/Recently Played"});
        // Single clicks do not play here, so the double-click is what starts the station.
        test::WriteLines(tmp.File("User.ini"),
                         {"[Language]", "CurLng=eng", "[frmPlayList]", "ClickMode=0"});
    }
};

TEST_F(PlayerEndToEndTest, DoubleClickedStationPlaysAndExitSavesIt)
{
    auto program = test::MakeTestProgram();
    TfrmMain& main = program->Main();
    ASSERT_EQ(frmMain, &main);
    ASSERT_TRUE(frmSorvelVideo);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.PlayList()));
    EXPECT_FALSE(frmSorvelVideo->isVisible()) << "the video window shows only with video";

    auto* tree = main.PlayList()->findChild<QTreeView*>("rtvRadio");
    ASSERT_TRUE(tree);
    const QModelIndex group = test::FindRow(*tree->model(), "Loopback");
    ASSERT_TRUE(group.isValid());
    tree->expand(group);
    ASSERT_TRUE(WaitForProgram([&] { return tree->model()->rowCount(group) == 1; }));
    const QModelIndex station = test::FindRow(*tree->model(), "Loopback FM", group);
    ASSERT_TRUE(station.isValid());
    const QPoint at = tree->visualRect(station).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    TVideoController& ctrl = *main.Video();
    EXPECT_EQ(ctrl.Engine(), nullptr) << "a single click played with the click mode off";
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);

    ASSERT_TRUE(WaitForProgram([&] { return ctrl.Engine() && ctrl.Engine()->State == psPlaying; }))
        << "the double-clicked station never played";
    EXPECT_EQ(ctrl.CurrentStation, kStation);
    EXPECT_EQ(main.findChild<TScrollLabel*>("slblState")->Caption(), UIStr[33]);
    EXPECT_EQ(main.findChild<TScrollLabel*>("slblRadioName")->Caption(), "Loopback FM");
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
    auto program = test::StartProgramPlayingPicture();
    TVideoController& ctrl = *program->Main().Video();
    ASSERT_TRUE(ctrl.Engine() && ctrl.Engine()->State == psPlaying);
    EXPECT_TRUE(WaitForProgram([] { return frmSorvelVideo->isVisible(); }));
    ctrl.StopPlay();
    EXPECT_TRUE(WaitForProgram([] { return !frmSorvelVideo->isVisible(); }));
    program->Main().close();
}

// The main window's recorder service: the first record command only sets the folder and shows
// the recorder; the next records what plays, named after the station, until the program closes.
TEST_F(PlayerEndToEndTest, TheRecorderRecordsTheStationThatPlaysUntilExit)
{
    ASSERT_TRUE(test::SoundServerRunning()) << test::kNoSoundServer;
    auto program = test::MakeTestProgram();
    TfrmMain& main = program->Main();
    TVideoController& ctrl = *main.Video();
    ctrl.PlayStation(kStation);
    ASSERT_TRUE(WaitForProgram([&] { return ctrl.Engine() && ctrl.Engine()->State == psPlaying; }));

    IRecorderService& recorder = *main.Logic().Services().Recorder;
    EXPECT_FALSE(recorder.IsRecording());
    recorder.StartRecording("");
    EXPECT_FALSE(recorder.IsRecording());
    QWidget* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "frmRecorder" && w->isVisible()) shown = w;
    EXPECT_NE(shown, nullptr);
    recorder.StartRecording("");
    ASSERT_TRUE(recorder.IsRecording());

    main.close();  // the Exit command stops the recording
    EXPECT_FALSE(recorder.IsRecording());
    program.reset();
    const IniFile user(GetUserIniFileName());
    EXPECT_EQ(user.ReadString("Record", "SavePath", ""), tmp.Path() + "Record");
    const std::string name = user.ReadString("Record", "LastRecordFileName", "");
    EXPECT_EQ(name.rfind("Loopback FM ", 0), 0u) << name;
    EXPECT_TRUE(fs::is_regular_file(tmp.Path() + "Record/" + name)) << name;
}

// A file the user opens from the main menu that no decoder reads: its error shows as the stopped
// state, and the player leaves it there. It opens, reports playing for an instant and fails; a
// list of this one entry must not go round to it again.
TEST_F(PlayerEndToEndTest, AFileNoDecoderReadsEndsStoppedAfterOneOpen)
{
    const std::string file = test::WriteUndecodableMp3s(tmp.File("media/")).back();
    test::FileOpens opens({file});
    ASSERT_TRUE(opens.Watching(1));
    auto program = test::MakeTestProgram();
    TfrmMain& main = program->Main();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    test::WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_TRUE(dialog) << "Open File(s) showed no file dialog";
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(file));
        static_cast<QDialog*>(dialog)->accept();
    });
    main.findChild<QAction*>("nOpenFiles")->trigger();

    TVideoController& ctrl = *main.Video();
    auto* state = main.findChild<TScrollLabel*>("slblState");
    const auto stoppedOnError = [&] {
        return ctrl.Engine() && ctrl.Engine()->State == psError && state->Caption() == UIStr[34];
    };
    EXPECT_TRUE(WaitForProgram([&] { return opens.Of(file) > 0 && stoppedOnError(); }))
        << state->Caption() << ", opened " << opens.Of(file) << " times";
    EXPECT_FALSE(WaitForProgram([&] { return opens.Of(file) > 1; }, 3000))
        << "opened " << opens.Of(file) << " times";
    EXPECT_EQ(ctrl.CurrentStation, -1);
    EXPECT_TRUE(stoppedOnError()) << state->Caption();
    main.close();
}

}  // namespace

// The program's own wiring: a link dropped on the main window plays, and an update job's report
// reaches the main window's logic.
TEST_F(PlayerEndToEndTest, DroppedLinksPlayAndUpdateReportsReachTheMainWindow)
{
    server.SetHandler("/drop.mp3", [](HttpExchange& ex) { test::ServeLiveStation(ex, {}); });
    auto program = test::MakeTestProgram();
    TfrmMain& main = program->Main();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    QMimeData link;
    link.setData("text/x-moz-url",
                 QByteArray::fromStdString(server.Url("/drop.mp3") + "\nDrop FM"));
    const QPoint at(10, 10);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &link, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&main, &enter);
    QDropEvent drop(at, Qt::CopyAction | Qt::LinkAction, &link, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&main, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::LinkAction) << "the main window takes links only";
    TVideoController& ctrl = *main.Video();
    ASSERT_TRUE(WaitForProgram([&] { return ctrl.Engine() && ctrl.Engine()->State == psPlaying; }))
        << "the dropped link never played";
    EXPECT_EQ(ctrl.Urls(), std::vector<std::string>{server.Url("/drop.mp3")});

    // New station data: the tree reloads and the user is told, in a message box without a tray.
    ASSERT_TRUE(ThreadsManager() && ThreadsManager()->OnUpdate);
    std::string told;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            told = box->text().toStdString();
            box->accept();
        }
    });
    closer.start(50);
    ThreadsManager()->OnUpdate(nullptr, 2 /* umData */, 1 /* usDone */, {0, "2026-12-01", ""});
    EXPECT_EQ(told, "The station data has been updated to 2026-12-01.");
    closer.stop();

    main.close();
    program.reset();
    EXPECT_EQ(ThreadsManager(), nullptr) << "freed with the program";
}
