// Full Screen of the video window on a desktop with a window manager (openbox on the test's own
// display): the window the program makes takes the manager's full-screen state and covers the
// screen, stays off the taskbar and above the other windows, and Exit Full Screen puts it back
// where it was, at its size. Closed, it only hides.
#include <QAction>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "WmState.h"
#include "app/PlayerProgram.h"
#include "engines/PlayerU.h"
#include "support/TempDir.h"
#include "support/net/LoopbackHttpServer.h"
#include "ui/e2e/ProgramFolder.h"
#include "ui/main/frmMainU.h"
#include "ui/video/VideoController.h"
#include "ui/video/frmVideoU.h"

using namespace sorvel;
using sorvel::test::WaitForProgram;

namespace {

constexpr int kStation = 100001;

bool Has(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

struct VideoFullScreenTest : testing::Test {
    test::TempDir tmp;
    test::LoopbackHttpServer server;
    QProcess manager;

    void SetUp() override
    {
        test::MakeLoopbackProgram(tmp, server, kStation);
        test::WriteLines(tmp.File("User.ini"), {"[Language]", "CurLng=eng"});
        ASSERT_EQ(test::StartOpenbox(manager, tmp.Path()), "");
    }

    void TearDown() override
    {
        manager.kill();
        manager.waitForFinished(5000);
    }
};

// The window's place on the screen, its states, and the menu item it offers, as the user sees
// them once the window manager has answered.
struct Seen {
    test::ScreenRect area;
    bool full = false;
};

Seen Look(TfrmSorvelVideo& window)
{
    return {test::RootGeometry(window.winId()),
            Has(test::AtomNames(window.winId(), "_NET_WM_STATE"), "_NET_WM_STATE_FULLSCREEN")};
}

// The share of the screen, sampled on a coarse grid, that is not black: the picture's.
double PictureShare()
{
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    int lit = 0, all = 0;
    for (int y = shot.height() / 40; y < shot.height(); y += shot.height() / 20)
        for (int x = shot.width() / 40; x < shot.width(); x += shot.width() / 20, ++all)
            lit += qGray(shot.pixel(x, y)) > 24;
    return all ? static_cast<double>(lit) / all : 0;
}

void PopUpMenuAndChoose(TfrmSorvelVideo& window, const char* item)
{
    QTest::mouseClick(window.pnlStretch, Qt::RightButton, {}, window.pnlStretch->rect().center());
    ASSERT_TRUE(WaitForProgram([&] { return window.pmMenu->isVisible(); }));
    auto* action = window.pmMenu->findChild<QAction*>(item);
    ASSERT_TRUE(action && action->isVisible()) << item << " is not offered";
    QTest::mouseClick(window.pmMenu, Qt::LeftButton, {},
                      window.pmMenu->actionGeometry(action).center());
    ASSERT_TRUE(WaitForProgram([&] { return !window.pmMenu->isVisible(); }));
}

TEST_F(VideoFullScreenTest, TakesTheWholeScreenAndGivesItBack)
{
    auto program = test::StartProgramPlayingPicture();
    TVideoController& ctrl = *program->Main().Video();
    ASSERT_TRUE(ctrl.Engine() && ctrl.Engine()->State == psPlaying);
    TfrmSorvelVideo& window = *frmSorvelVideo;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // It appears at the picture's own size below its title.
    EXPECT_EQ(window.pnlStretch->size(), QSize(160, 120));
    EXPECT_TRUE(window.pnlTitle->isVisible());

    // Managed as a normal window the manager lets go full screen, yet kept off the taskbar and
    // the pager and above the other windows.
    const unsigned long id = window.winId();
    ASSERT_TRUE(WaitForProgram(
        [&] { return Has(test::AtomNames(id, "_NET_WM_STATE"), "_NET_WM_STATE_ABOVE"); }));
    EXPECT_EQ(test::AtomNames(id, "_NET_WM_WINDOW_TYPE"),
              std::vector<std::string>{"_NET_WM_WINDOW_TYPE_NORMAL"});
    const std::vector<std::string> states = test::AtomNames(id, "_NET_WM_STATE");
    EXPECT_TRUE(Has(states, "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_TRUE(Has(states, "_NET_WM_STATE_SKIP_PAGER"));

    window.activateWindow();
    ASSERT_TRUE(WaitForProgram([&] { return window.isActiveWindow(); }));
    const Seen before = Look(window);
    ASSERT_FALSE(before.full);
    const test::ScreenRect screen = test::ScreenGeometry();
    ASSERT_NE(before.area, screen);

    // Into full screen by the menu and out by it, then by a double-click and out by a key.
    for (const bool byMenu : {true, false}) {
        if (byMenu)
            PopUpMenuAndChoose(window, "nFullScreen");
        else
            QTest::mouseDClick(window.pnlStretch, Qt::LeftButton, {},
                               window.pnlStretch->rect().center());
        EXPECT_TRUE(WaitForProgram([&] {
            const Seen now = Look(window);
            return now.full && now.area == screen;
        })) << "not full screen; by menu "
            << byMenu;
        // The picture is fitted to the screen, not left at its own size in the middle.
        EXPECT_TRUE(WaitForProgram([] { return PictureShare() > 0.5; }))
            << "the picture covers " << PictureShare() << " of the screen";
        EXPECT_TRUE(ctrl.Engine()->GetFullScreen());
        EXPECT_TRUE(window.isFullScreen());
        // The picture alone: no title, no border.
        EXPECT_TRUE(WaitForProgram([&] { return !window.pnlTitle->isVisible(); }));
        EXPECT_TRUE(WaitForProgram([&] { return window.pnlStretch->size() == window.size(); }))
            << window.pnlStretch->width() << "x" << window.pnlStretch->height();
        if (const char* shots = std::getenv("SORVEL_SCREENSHOTS"))
            QGuiApplication::primaryScreen()->grabWindow(0).save(
                QString(shots) + (byMenu ? "/full-screen-by-menu.png" : "/full-screen.png"));

        if (byMenu)
            PopUpMenuAndChoose(window, "nCancelFullScreen");
        else
            QTest::keyClick(&window, Qt::Key_Escape);
        EXPECT_TRUE(WaitForProgram([&] {
            const Seen now = Look(window);
            return !now.full && now.area == before.area;
        })) << "not back in place; by menu "
            << byMenu;
        EXPECT_FALSE(ctrl.Engine()->GetFullScreen());
        EXPECT_FALSE(window.FullScreenWanted);
        EXPECT_TRUE(window.pnlTitle->isVisible());
    }

    // The close button only hides the window: the X windows the picture is drawn in stay, so
    // the video output never touches a window that is gone (which would end the program).
    QTest::mouseClick(window.findChild<QToolButton*>("btnClose"), Qt::LeftButton);
    ASSERT_TRUE(WaitForProgram([&] { return !window.isVisible(); }));
    EXPECT_NE(window.windowHandle()->handle(), nullptr);
    EXPECT_EQ(window.winId(), id);
    program->Main().close();
}

}  // namespace
