// Every window the program opens lands inside the screen's work area, on a 1366x768 screen under
// a window manager (openbox) with a panel along the bottom: when it first shows over the
// main windows pushed into the screen's bottom-right corner, when it is shown again after being
// put beyond the screen's edge, and when it is restored from the taskbar there.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "WmState.h"
#include "app/PlayerProgram.h"
#include "foundation/GlobalUnit.h"
#include "support/TempDir.h"
#include "support/media/NullOutputs.h"
#include "ui/dialogs/DialogTesting.h"
#include "ui/dialogs/frmFileInfoU.h"
#include "ui/e2e/ProgramFolder.h"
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

std::set<QWidget*> ShownWindows()
{
    std::set<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !qobject_cast<QMenu*>(w)) shown.insert(w);
    return shown;
}

struct WorkAreaTest : testing::Test {
    test::TempDir tmp;
    QProcess manager;
    std::unique_ptr<test::BottomPanel> panel;
    std::unique_ptr<TPlayerProgram> program;

    void SetUp() override
    {
        fs::copy(SORVEL_SHIPPED_DATA, tmp.Path(), fs::copy_options::recursive);
        SetAppPathForTesting(tmp.Path());
        test::WriteLines(tmp.File("User.ini"),
                         {"[Language]", "CurLng=cht", "[Options]", "TrayIconVisible=0"});
        const std::string config = tmp.Write("rc.xml",
                                             "<?xml version=\"1.0\"?>\n"
                                             "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">"
                                             "<keyboard/><mouse/></openbox_config>\n");
        // The panel is there before the manager, which takes it in as it starts.
        panel = std::make_unique<test::BottomPanel>(32);
        manager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        manager.start("openbox", {"--sm-disable", "--config-file", QString::fromStdString(config)});
        ASSERT_TRUE(manager.waitForStarted(5000)) << "openbox is not installed";
        ASSERT_TRUE(WaitForProgram([] { return test::EwmhManagerRunning(); }, 10000));
        ASSERT_TRUE(WaitForProgram([] { return WorkArea().height() == 768 - 32; }, 10000))
            << "the panel took no room: Qt's work area is " << WorkArea().height()
            << " high, the manager's " << test::ManagerWorkArea().value_or(test::ScreenRect{}).height;

        TPlayerOptions options;
        options.engineOptions = test::NullOutputOptions();
        options.exitOnSignals = false;
        program = std::make_unique<TPlayerProgram>(std::move(options));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Main().PlayList()));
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

TEST_F(WorkAreaTest, EveryWindowLandsInsideTheWorkArea)
{
    TMainServices& services = Main().Logic().Services();
    TPlayListTree& tree = List().Tree();
    const QPoint beyond(1366 - 60, 768 - 20);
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

    // Windows that wait for an answer: looked at while they wait, then sent away.
    const Case modal[] = {
        {"about", [&] { services.Dialogs->OpenAbout(); }},
        {"open location", [&] { services.Dialogs->AskLocation(); }},
        {"data update", [&] { services.Updates->AskSource(""); }},
        {"exchange file dialog", [&] { Tools().RunToolCommand(TStationToolCommand::ImportData); }},
        {"message box", [&] { ShowInfo("A word to the user.", &Main()); }},
    };
    for (const Case& c : modal) {
        SCOPED_TRACE(c.name);
        tree.Items().SetSelected(tree.Items().Child(NoNode, 3));  // By Genre
        IntoTheCorner();
        bool looked = false;
        test::WhenModal([&](QWidget* dialog) {
            EXPECT_TRUE(LandsInside(*dialog)) << Describe(*dialog);
            looked = true;
            static_cast<QDialog*>(dialog)->reject();
        });
        c.open();
        EXPECT_TRUE(looked) << "nothing asked";
    }
}
