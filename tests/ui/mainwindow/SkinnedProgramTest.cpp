// The real program's windows under Xvfb: the main window shaped by the default skin with the
// playlist window docked beside it, as the screen shows them (the screenshot is kept in the
// build folder as main-window.png), and the second skin loaded and undone.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QTest>

#include <filesystem>
#include <memory>

#include "app/PlayerProgram.h"
#include "foundation/GlobalUnit.h"
#include "support/TempDir.h"
#include "support/media/NullOutputs.h"
#include "support/qt/QtWait.h"
#include "ui/main/MainSkinLogic.h"
#include "ui/main/frmMainU.h"
#include "ui/video/frmVideoU.h"

using namespace sorvel;
namespace fs = std::filesystem;

namespace {

TRect Frame(const QWidget& w)
{
    const QRect r = w.frameGeometry();
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

QImage Screenshot(const std::string& file)
{
    QProcess import;
    import.start("import", {"-window", "root", QString::fromStdString(file)});
    if (!import.waitForFinished(20000) || import.exitCode() != 0) return {};
    return QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32);
}

struct SkinnedProgramTest : testing::Test {
    test::TempDir tmp;
    void SetUp() override
    {
        SetAppPathForTesting(tmp.Path());
        for (const char* folder : {"Skins", "Language"})
            fs::copy(std::string(SORVEL_SHIPPED_DATA) + folder, tmp.File(folder),
                     fs::copy_options::recursive);
        fs::create_directories(tmp.File("Data/eng"));
        tmp.Write("Data/eng/treesys.dat", "1/-1/-99/Favorites=fav.dat\r\n");
        tmp.Write("User.ini", "[Language]\r\nCurLng=eng\r\n");
        // A skin setting that reaches a window made after the skin is loaded.
        std::string text = test::ReadBytes(tmp.File("Skins/default/skin.ini"));
        text.insert(text.find("[Skin]") + 6, "\r\nMoveResizeStyle=1");
        tmp.Write("Skins/default/skin.ini", text);
    }
};

TEST_F(SkinnedProgramTest, ShapedMainWindowWithItsPlayListDockedAndSkinsSwitched)
{
    TPlayerOptions options;
    options.engineOptions = test::NullOutputOptions();
    options.exitOnSignals = false;
    auto program = std::make_unique<TPlayerProgram>(std::move(options));
    TfrmMain& main = program->Main();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.PlayList()));
    const TSkinState& skin = main.Skin();
    EXPECT_EQ(main.SkinLoads(), 1) << "the start read the user's skin more than once";
    auto* video = dynamic_cast<TfrmSorvelVideo*>(main.VideoWindow());
    ASSERT_TRUE(video);
    EXPECT_EQ(video->MoveResizeStyle(), 1) << "the video window missed the skin's setting";
    EXPECT_EQ(main.size(), skin.bmpSkinMain.size());
    EXPECT_EQ(main.mask(), skin.MainRegion);
    EXPECT_TRUE(PlayListDocked(Frame(main), Frame(*main.PlayList())));

    // What the screen shows: the face where the window is, the desktop where its shape is cut.
    const std::string file = std::string(SORVEL_ARTIFACTS) + "main-window.png";
    const QPoint play = ToQRect(skin.MainFormRects[mrPlay]).center();
    const QRgb playFace = skin.bmpSkinMain.pixel(play) | 0xff000000;
    QImage shot;
    ASSERT_TRUE(test::WaitFor(
        [&] {
            shot = Screenshot(file);
            return !shot.isNull() && shot.pixel(main.mapToGlobal(play)) == playFace;
        },
        20000))
        << "the main window's face never showed on the screen (" << file << ")";
    const QPoint corner = main.mapToGlobal(QPoint(0, 0));
    ASSERT_FALSE(skin.MainRegion.contains(QPoint(0, 0)));
    EXPECT_NE(shot.pixel(corner), skin.bmpSkinMain.pixel(0, 0) | 0xff000000)
        << "the cut corner shows the face's mask colour";
    const QPoint inList = main.PlayList()->geometry().center();
    EXPECT_NE(shot.pixel(inList), shot.pixel(corner)) << "the playlist window is not on screen";

    // The second skin and back: size and shape follow; the playlist window docks again.
    const QSize size = main.size();
    const QRegion region = main.mask();
    std::string loaded;
    ASSERT_TRUE(main.Logic().Services().Skin->ApplySkin("daylight", loaded));
    EXPECT_EQ(loaded, "daylight");
    EXPECT_NE(main.size(), size);
    EXPECT_NE(main.mask(), region);
    EXPECT_TRUE(PlayListDocked(Frame(main), Frame(*main.PlayList())));
    // Chosen again, the skin worn is kept.
    ASSERT_TRUE(main.Logic().Services().Skin->ApplySkin("daylight", loaded));
    EXPECT_EQ(loaded, "daylight");
    EXPECT_EQ(main.SkinLoads(), 2);
    ASSERT_TRUE(main.Logic().Services().Skin->ApplySkin("Default", loaded));
    EXPECT_EQ(main.SkinLoads(), 3);
    EXPECT_EQ(main.size(), size);
    EXPECT_EQ(main.mask(), region);

    main.close();
    program.reset();
}

}  // namespace
