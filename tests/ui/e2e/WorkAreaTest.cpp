// Every window the program opens lands inside the screen's work area, on a small screen
// (1024x600, a work area of 1024x568) under a window manager (openbox) with a panel along the
// bottom, in each of the three languages: when it first shows over the main windows pushed into
// the screen's bottom-right corner, when it is shown again after being put beyond the screen's
// edge, and when it is restored from the taskbar there. In Chinese, pictures of the windows that
// fill most of such a screen are kept for a person to look at.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QHeaderView>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "WmState.h"
#include "app/PlayerProgram.h"
#include "foundation/GlobalUnit.h"
#include "recording/FileInfo.h"
#include "support/TempDir.h"
#include "support/media/NullOutputs.h"
#include "ui/dialogs/DialogTesting.h"
#include "ui/dialogs/frmFileInfoU.h"
#include "ui/e2e/ProgramFolder.h"
#include "ui/hotkeys/HeldHotkeysNotice.h"
#include "ui/main/frmMainU.h"
#include "ui/playlist/frmPlayListU.h"
#include "ui/seams/StationToolsSeam.h"

using namespace sorvel;
using sorvel::test::WaitForProgram;
namespace fs = std::filesystem;

namespace {

QRect WorkArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The window as the user sees it on the X server: with the frame the manager drew around it.
std::optional<test::ScreenRect> Seen(const QWidget& w)
{
    if (w.windowFlags() & Qt::FramelessWindowHint) return test::RootGeometry(w.winId());
    return test::FramedGeometry(w.winId());
}

std::string Describe(const QWidget& w)
{
    const test::ScreenRect f = Seen(w).value_or(test::ScreenRect{});
    return w.objectName().toStdString() + " at " + std::to_string(f.x) + "," +
           std::to_string(f.y) + " " + std::to_string(f.width) + "x" + std::to_string(f.height);
}

// Shown, framed by the window manager (unless it goes without a frame), and wholly inside the
// work area.
bool LandsInside(const QWidget& w)
{
    return WaitForProgram([&] {
        const auto seen = Seen(w);
        const QRect area = WorkArea();
        return w.isVisible() && seen && seen->width > 0 && seen->x >= area.left() &&
               seen->y >= area.top() && seen->x + seen->width <= area.right() + 1 &&
               seen->y + seen->height <= area.bottom() + 1;
    });
}

// A file dialog over a folder of the user's in the detail view, once its entries are in: every
// column after the name as wide as what it shows (a type such as "纯文本文档", a date with its
// time), the side bar as wide as its entries.
void ExpectFileColumnsFit(QFileDialog& dialog, const QString& folder)
{
    dialog.setViewMode(QFileDialog::Detail);
    dialog.setDirectory(folder);
    auto* tree = dialog.findChild<QTreeView*>("treeView");
    auto* sidebar = dialog.findChild<QListView*>("sidebar");
    ASSERT_TRUE(tree && sidebar);
    const QAbstractItemView* view = tree;
    ASSERT_TRUE(WaitForProgram([&] { return view->model()->rowCount(view->rootIndex()) >= 2; }));
    // The widths follow the entries as they come in.
    EXPECT_TRUE(WaitForProgram([&] {
        for (int c = 1; c < tree->header()->count(); ++c)
            if (view->sizeHintForColumn(c) > tree->header()->sectionSize(c)) return false;
        return sidebar->sizeHintForColumn(0) <= sidebar->viewport()->width();
    })) << "cut: size "
        << tree->header()->sectionSize(1) << " of " << view->sizeHintForColumn(1) << ", type "
        << tree->header()->sectionSize(2) << " of " << view->sizeHintForColumn(2) << ", date "
        << tree->header()->sectionSize(3) << " of " << view->sizeHintForColumn(3) << ", side bar "
        << sidebar->viewport()->width() << " of " << sidebar->sizeHintForColumn(0);
}

std::set<QWidget*> ShownWindows()
{
    std::set<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !qobject_cast<QMenu*>(w)) shown.insert(w);
    return shown;
}

struct WorkAreaTest : testing::TestWithParam<const char*> {
    test::TempDir tmp;
    QProcess manager;
    std::unique_ptr<test::BottomPanel> panel;
    std::unique_ptr<TPlayerProgram> program;

    void SetUp() override
    {
        fs::copy(SORVEL_SHIPPED_DATA, tmp.Path(), fs::copy_options::recursive);
        SetAppPathForTesting(tmp.Path());
        test::WriteLines(tmp.File("User.ini"), {"[Language]", std::string("CurLng=") + GetParam(),
                                                "[Options]", "TrayIconVisible=0"});
        // The panel is there before the manager, which takes it in as it starts.
        panel = std::make_unique<test::BottomPanel>(32);
        ASSERT_EQ(test::StartOpenbox(manager, tmp.Path()), "");
        const int screenHeight = QGuiApplication::primaryScreen()->geometry().height();
        ASSERT_TRUE(WaitForProgram([&] { return WorkArea().height() == screenHeight - 32; }, 10000))
            << "the panel took no room: Qt's work area is " << WorkArea().height()
            << " high, the manager's "
            << test::ManagerWorkArea().value_or(test::ScreenRect{}).height;

        TPlayerOptions options;
        options.engineOptions = test::NullOutputOptions();
        options.exitOnSignals = false;
        program = std::make_unique<TPlayerProgram>(std::move(options));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Main().PlayList()));
    }

    // Pictures of the windows in Simplified Chinese, for a person to look at.
    void Shoot(QWidget& window, const std::string& name)
    {
        if (std::string(GetParam()) == "chs") test::Screenshot(window, "small-screen-" + name);
    }

    void TearDown() override
    {
        if (program) program->Main().close();
        program.reset();
        FreeFileInfoWindow();  // the program frees it when the application quits
        test::ProgramFolder::SetLanguage("eng");
        panel.reset();
        manager.kill();
        manager.waitForFinished(5000);
    }

    TfrmMain& Main() { return program->Main(); }
    TfrmPlayList& List() { return *Main().PlayList(); }
    QAction* ListAction(const char* name) { return List().findChild<QAction*>(name); }
    // The tree menu's tool commands, as its enabled items run them.
    IStationToolMenu& Tools()
    {
        return dynamic_cast<IStationToolMenu&>(*Main().Logic().Services().StationTools);
    }

    // The main windows in the bottom-right corner: what opens over them starts off the screen.
    void IntoTheCorner()
    {
        const QRect a = WorkArea();
        Main().move(a.right() - Main().width() / 2, a.bottom() - Main().height() / 2);
        List().move(a.right() - 40, a.bottom() - 40);
    }
};

}  // namespace

TEST_P(WorkAreaTest, EveryWindowLandsInsideTheWorkArea)
{
    TMainServices& services = Main().Logic().Services();
    TPlayListTree& tree = List().Tree();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QPoint beyond(screen.right() - 60, screen.bottom() - 20);
    // 20 frames of MPEG-1 Layer III at 128 kbit/s.
    std::string frame(417, '\x11');
    frame.replace(0, 4, "\xFF\xFB\x90\x44", 4);
    std::string frames;
    for (int i = 0; i < 20; ++i) frames += frame;
    const std::string song = tmp.Write("song.mp3", frames);

    // Windows that stay open: each is shown again after being put beyond the edge, and restored
    // from the taskbar there.
    struct Case {
        const char* name;
        std::function<void()> open;
    };
    const Case windows[] = {
        {"options", [&] { services.Dialogs->OpenOptions(-1); }},
        {"task editor", [&] { services.Dialogs->OpenTasks(); }},
        {"clock adjustment", [&] { services.Dialogs->OpenAdjustTime(); }},
        {"recorder", [&] { services.Recorder->ShowRecorder(); }},
        {"station editor", [&] { Tools().RunToolCommand(TStationToolCommand::AddRadio); }},
        {"checker", [&] { Tools().RunToolCommand(TStationToolCommand::TestRadio); }},
        {"tree generator", [&] { Tools().RunToolCommand(TStationToolCommand::TreeGenerator); }},
        {"file information", [&] { ShowFileInfo(song); }},
        {"find", [&] { ListAction("nFind")->trigger(); }},
        {"video window", [&] { Main().VideoWindow()->show(); }},
        {"group name", [&] { List().nAddGroupClick(); }},
        {"channel", [&] { List().nSetChannelClick(); }},
        {"rename",
         [&] {
             List().AddFile(song, -1);
             auto* files = List().findChild<QAbstractItemView*>("lstMusic");
             files->setCurrentIndex(files->model()->index(0, 0));
             List().nRenameClick();
         }},
    };
    for (const Case& c : windows) {
        SCOPED_TRACE(c.name);
        tree.Items().SetSelected(tree.Items().Child(NoNode, 3));  // By Genre
        IntoTheCorner();
        const std::set<QWidget*> before = ShownWindows();
        c.open();
        QWidget* window = nullptr;
        ASSERT_TRUE(WaitForProgram([&] {
            for (QWidget* w : ShownWindows())
                if (!before.count(w)) window = w;
            return window != nullptr;
        })) << "nothing opened";
        EXPECT_TRUE(LandsInside(*window)) << "first show: " << Describe(*window);
        // The frame information's lines all show, without scrolling.
        if (auto* info = window->findChild<QPlainTextEdit*>("mmoMPEGInfo")) {
            EXPECT_TRUE(WaitForProgram([&] { return info->blockCount() >= 9; }));
            EXPECT_EQ(info->verticalScrollBar()->maximum(), 0) << info->height() << " px high";
        }
        Shoot(*window, c.name);

        window->hide();
        window->move(beyond);
        window->show();
        EXPECT_TRUE(LandsInside(*window)) << "shown again: " << Describe(*window);

        window->move(beyond);
        window->showMinimized();
        ASSERT_TRUE(WaitForProgram([&] { return window->isMinimized(); }));
        window->showNormal();
        EXPECT_TRUE(LandsInside(*window)) << "restored: " << Describe(*window);
        window->hide();
    }

    // Windows that wait for an answer: looked at while they wait, then sent away. The file
    // dialogs look at a folder with a text file, a song and a folder of Chinese names.
    fs::create_directories(tmp.File("exchange/电台"));
    tmp.Write("exchange/数据.txt", "x");
    tmp.Write("exchange/歌曲.mp3", frames);
    const QString exchange = QString::fromStdString(tmp.File("exchange"));
    const std::string notice =
        THeldHotkeysNotice(tmp.File("notice.ini")).Check({0, 1, 2, 3, 5, 6}).value_or("");
    bool notShowAgain = false, closeToTray = false;
    const Case modal[] = {
        {"about", [&] { services.Dialogs->OpenAbout(); }},
        {"open location", [&] { services.Dialogs->AskLocation(); }},
        {"close options", [&] { services.Dialogs->AskCloseChoice(notShowAgain, closeToTray); }},
        {"data update", [&] { services.Updates->AskSource(""); }},
        {"open files", [&] { Main().findChild<QAction*>("nOpenFiles")->trigger(); }},
        {"import file dialog", [&] { Tools().RunToolCommand(TStationToolCommand::ImportData); }},
        {"export file dialog", [&] { Tools().RunToolCommand(TStationToolCommand::ExportData); }},
        {"held hotkeys notice", [&] { ShowInfo(notice, &Main()); }},
    };
    for (const Case& c : modal) {
        SCOPED_TRACE(c.name);
        tree.Items().SetSelected(tree.Items().Child(NoNode, 3));  // By Genre
        IntoTheCorner();
        bool looked = false;
        test::WhenModal([&](QWidget* dialog) {
            EXPECT_TRUE(LandsInside(*dialog)) << Describe(*dialog);
            if (auto* files = qobject_cast<QFileDialog*>(dialog))
                ExpectFileColumnsFit(*files, exchange);
            // Of a fixed size: the manager offers neither resizing nor maximising it.
            if (std::string(c.name) == "about" || std::string(c.name) == "held hotkeys notice") {
                for (const std::string& action :
                     test::AtomNames(dialog->winId(), "_NET_WM_ALLOWED_ACTIONS"))
                    EXPECT_TRUE(action.find("RESIZE") == std::string::npos &&
                                action.find("MAXIMIZE") == std::string::npos)
                        << action;
            }
            Shoot(*dialog, c.name);
            looked = true;
            static_cast<QDialog*>(dialog)->reject();
        });
        c.open();
        EXPECT_TRUE(looked) << "nothing asked";
    }
}

// Switched to another language from the main menu while it is open, the file information window
// shows the frame information in the new language, every line of it without scrolling (Chinese
// lines are taller), and still lies inside the work area.
TEST_P(WorkAreaTest, FileInformationFollowsALanguageSwitch)
{
    const std::map<std::string, std::string> next{{"eng", "chs"}, {"chs", "cht"}, {"cht", "eng"}};
    const std::string to = next.at(GetParam());
    std::string frame(417, '\x11');
    frame.replace(0, 4, "\xFF\xFB\x90\x44", 4);
    ShowFileInfo(tmp.Write("song.mp3", frame + frame + frame));
    TfrmFileInfo* window = FileInfoWindow();
    ASSERT_TRUE(window && LandsInside(*window));
    auto* info = window->findChild<QPlainTextEdit*>("mmoMPEGInfo");
    ASSERT_TRUE(info);

    QMenu* menu = Main().findChild<QMenu*>("pmMainMenu");
    ASSERT_TRUE(menu);
    emit menu->aboutToShow();
    const std::vector<std::string>& codes = Main().LanguageCodes();
    const auto at = std::find(codes.begin(), codes.end(), to);
    ASSERT_NE(at, codes.end());
    Main().findChild<QMenu*>("nLanguage")->actions().at(int(at - codes.begin()))->trigger();
    ASSERT_EQ(CurrentLanguage, to);

    // The first line, its size, as the new language words it.
    const QString size =
        QString::fromStdString(TFileInfo::ReadMPEGInfo(window->FileName()).at(0));
    EXPECT_TRUE(WaitForProgram([&] { return info->toPlainText().startsWith(size + "\n"); }))
        << info->toPlainText().toStdString() << " does not start with " << size.toStdString();
    EXPECT_TRUE(WaitForProgram([&] { return info->verticalScrollBar()->maximum() == 0; }))
        << info->height() << " px high";
    EXPECT_TRUE(LandsInside(*window)) << Describe(*window);
    Shoot(*window, "file-information-switched");
}

INSTANTIATE_TEST_SUITE_P(Languages, WorkAreaTest, testing::Values("eng", "chs", "cht"));
