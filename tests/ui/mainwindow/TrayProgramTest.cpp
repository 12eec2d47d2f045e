// The real program under Xvfb with a tray host (trayer) on the same display: the tray icon shows
// in the tray, and its menu's Exit ends the program with the settings saved. The screenshot of
// the skinned windows with the tray stays in this build folder as tray.png.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <memory>

#include "app/PlayerProgram.h"
#include "foundation/GlobalUnit.h"
#include "platform/IniFile.h"
#include "support/TempDir.h"
#include "support/media/NullOutputs.h"
#include "support/qt/QtWait.h"
#include "ui/main/TrayIcon.h"
#include "ui/main/frmMainU.h"
#include "ui/video/VideoController.h"

using namespace sorvel;
namespace fs = std::filesystem;

namespace {

struct TrayHost {
    QProcess process;
    TrayHost()
    {
        process.start("trayer", {"--edge", "top", "--align", "right", "--widthtype", "pixel",
                                 "--width", "120", "--heighttype", "pixel", "--height", "28",
                                 "--tint", "0x303030", "--transparent", "false"});
        process.waitForStarted(5000);
    }
    ~TrayHost()
    {
        process.terminate();
        if (!process.waitForFinished(3000)) process.kill();
        process.waitForFinished(3000);
    }
};

}  // namespace

TEST(TrayProgramTest, TrayIconShowsAndItsExitEndsTheProgramWithSettingsSaved)
{
    test::TempDir tmp;
    SetAppPathForTesting(tmp.Path());
    for (const char* folder : {"Skins", "Language"})
        fs::copy(std::string(SORVEL_SHIPPED_DATA) + folder, tmp.File(folder),
                 fs::copy_options::recursive);
    fs::create_directories(tmp.File("Data/eng"));
    tmp.Write("Data/eng/treesys.dat", "1/-1/-99/Favorites=fav.dat\r\n");
    tmp.Write("User.ini", "[Language]\r\nCurLng=eng\r\n[Options]\r\nTrayIconVisible=1\r\n");

    TrayHost host;
    ASSERT_EQ(host.process.state(), QProcess::Running) << "trayer did not start";
    ASSERT_TRUE(test::WaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000))
        << "no tray on the display";

    TPlayerOptions options;
    options.engineOptions = test::NullOutputOptions();
    options.exitOnSignals = false;
    auto program = std::make_unique<TPlayerProgram>(std::move(options));
    TfrmMain& main = program->Main();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    auto* tray = dynamic_cast<TTrayIcon*>(main.Logic().Services().Tray.get());
    ASSERT_TRUE(tray);
    // Embedded in the tray: the icon has a place on the screen.
    ASSERT_TRUE(test::WaitFor([&] { return tray->Icon()->geometry().isValid(); }, 10000))
        << "the icon never reached the tray";
    EXPECT_TRUE(tray->IsShown());
    ASSERT_EQ(tray->Icon()->contextMenu(), main.MainMenu());

    const std::string shot = std::string(SORVEL_ARTIFACTS) + "tray.png";
    QTest::qWait(300);  // the tray host paints the embedded icon
    QProcess import;
    import.start("import", {"-window", "root", QString::fromStdString(shot)});
    EXPECT_TRUE(import.waitForFinished(20000) && import.exitCode() == 0);

    // The main menu as the desktop shows it (kept as menu.png).
    QMenu* menu = main.MainMenu();
    menu->popup(main.mapToGlobal(QPoint(40, 30)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QTest::qWait(200);
    import.start("import", {"-window", "root",
                            QString::fromStdString(std::string(SORVEL_ARTIFACTS) + "menu.png")});
    EXPECT_TRUE(import.waitForFinished(20000) && import.exitCode() == 0);
    menu->hide();

    // Hidden to the tray, the windows go; the icon stays to bring them back.
    main.nHideClick();
    EXPECT_FALSE(main.isVisible());
    tray->Clicked();
    EXPECT_TRUE(main.isVisible());

    main.Logic().SetVolume(37);
    QAction* exitItem = tray->Icon()->contextMenu()->findChild<QAction*>("nExit");
    ASSERT_TRUE(exitItem);
    QTimer::singleShot(0, exitItem, &QAction::trigger);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    watchdog.start(20000);
    QCoreApplication::exec();
    EXPECT_FALSE(timedOut) << "Exit did not end the program";
    EXPECT_FALSE(main.isVisible());
    EXPECT_EQ(IniFile(tmp.File("User.ini")).ReadInteger("Player", "Volume", -1), 37);
    program.reset();
}
