// The skinned playlist window offscreen, with both shipped skins: its frame at any size, its own
// scroll thumb over a tree of 10,000 rows, the buttons, snapping and the lock, the grip.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTreeView>

#include <filesystem>

#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "support/TempDir.h"
#include "support/qt/QtWait.h"
#include "ui/playlist/StationTreeModel.h"
#include "ui/playlist/frmPlayListU.h"
#include "ui/skin/SkinLoader.h"

using namespace sorvel;
using sorvel::test::TempDir;
namespace fs = std::filesystem;

namespace sorvel {
std::ostream& operator<<(std::ostream& os, const TRect& r)
{
    return os << "(" << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom << ")";
}
}  // namespace sorvel

namespace {

constexpr int kRows = 10000;

class SkinnedPlayList : public testing::Test {
protected:
    void SetUp() override
    {
        SetAppPathForTesting(dir.Path());
        fs::create_directories(dir.File("Language"));
        fs::copy_file(std::string(SORVEL_SHIPPED_DATA) + "Language/eng.ini",
                      dir.File("Language/eng.ini"));
        CurrentLanguage = "eng";
        LoadLanguageStrings();
        std::string big = "3/-1/-101/Stations\r\n";
        for (int i = 0; i < kRows - 1; ++i)
            big +=
                "\t0/-1/" + std::to_string(100000 + i) + "/Station " + std::to_string(i) + "\r\n";
        dir.Write("data/treesys.dat", "3/-1/-101/Stations=big.dat\r\n");
        dir.Write("data/big.dat", big);
        main.setWindowFlag(Qt::FramelessWindowHint);
        main.setGeometry(100, 100, 400, 140);
        main.show();
    }

    std::unique_ptr<TfrmPlayList> MakeWindow(const char* skinName, std::string language = "eng")
    {
        EXPECT_TRUE(LoadSkin(std::string(SORVEL_SHIPPED_DATA) + "Skins/" + skinName + "/", skin,
                             SystemHintFont()));
        const std::string data = dir.File("data/");
        auto w = std::make_unique<TfrmPlayList>(std::make_unique<TPlayListTree>(
            TPlayListTree::TOptions{[data] { return data; }, [language] { return language; }, 12}));
        w->ReloadTree(-1, -1);
        w->SetSkinSource([this] { return &skin; });
        w->SetMainWindow(&main);
        w->ApplySkin();
        return w;
    }

    // The whole tree shown: its one group opened, 10,000 rows.
    void OpenTree(TfrmPlayList& w)
    {
        w.Tree().LoadAllGroups();
        w.rtvRadio()->expand(w.Model().index(0, 0));
        ASSERT_TRUE(
            test::WaitFor([&] { return w.rtvRadio()->verticalScrollBar()->maximum() > 0; }));
    }

    TRect Track(const TfrmPlayList& w) const
    {
        return ScrollTrack(skin, w.width() - skin.bmpSkinPlayList.width(),
                           w.height() - skin.bmpSkinPlayList.height());
    }

    TempDir dir;
    TSkinState skin;
    QWidget main;
};

void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons held = Qt::LeftButton)
{
    QMouseEvent e(type, at, w->mapToGlobal(at),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

QPoint Center(const TRect& r)
{
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

void Keep(const std::string& file, const std::string& name)
{
    if (const char* keep = getenv("SORVEL_SHOTS"))
        fs::copy_file(file, std::string(keep) + "/" + name, fs::copy_options::overwrite_existing);
}

TEST_F(SkinnedPlayList, WearsEitherShippedSkinAtAnySize)
{
    for (const char* name : {"default", "daylight"}) {
        SCOPED_TRACE(name);
        auto w = MakeWindow(name);
        OpenTree(*w);
        const QSize face = skin.bmpSkinPlayList.size();
        EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_GE(w->width(), skin.SkinFormMinWidth);
        EXPECT_GE(w->height(), skin.SkinFormMinHeight);
        w->resize(face.width() + 120, face.height() + 60);
        w->show();
        ASSERT_TRUE(test::WaitFor([&] { return w->isVisible(); }));
        const int dx = 120, dy = 60;

        // The panel keeps the face's margins; the buttons move with their pieces.
        const TRect& r = skin.PlayListFormRects[prRect];
        EXPECT_EQ(w->pnlStretch()->geometry(),
                  QRect(r.Left, r.Top, r.Width() + dx, r.Height() + dy));
        EXPECT_EQ(w->ButtonPlaces(), PlayListButtonPlaces(skin, dx, dy));
        // The tree shows the skin's icons.
        EXPECT_FALSE(w->Model().index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
        // The window's shape is cut from what it paints: the top-left corner's mask pixels are
        // outside it, the panel inside.
        if (skin.PlayListCropRegion) {
            EXPECT_FALSE(w->mask().contains(QPoint(0, 0)));
            EXPECT_TRUE(w->mask().contains(QPoint(r.Left + 5, r.Top + 5)));
            EXPECT_TRUE(w->mask().contains(QPoint(r.Right + dx - 5, r.Bottom + dy - 5)));
        }

        const QImage shot = w->grab().toImage();
        // The top-right piece moved right by dx, pixel for pixel from the face.
        const TRect& tr = skin.PlayListFormRects[prTopRight];
        const QPoint facePixel(tr.Left + 10, tr.Top + 10);
        EXPECT_EQ(shot.pixel(facePixel + QPoint(dx, 0)), skin.bmpSkinPlayList.pixel(facePixel));
        // The thumb sits on the track, at its top.
        const TRect track = Track(*w);
        EXPECT_EQ(w->pbSlide()->y(), track.Top);
        EXPECT_GE(w->pbSlide()->x(), track.Left - 2);
        EXPECT_LE(w->pbSlide()->geometry().right(), track.Right + 2);
        const std::string file = dir.File(std::string("playlist-") + name + ".png");
        ASSERT_TRUE(shot.save(QString::fromStdString(file)));
        Keep(file, std::string("playlist-") + name + ".png");
        // On a real display, the screen's picture shows the window's shape as well.
        if (QGuiApplication::platformName() == "xcb" && getenv("SORVEL_SHOTS")) {
            w->move(20, 20);
            w->raise();
            test::WaitFor([] { return false; }, 300);  // let the server draw
            const QRect at = w->frameGeometry().adjusted(-10, -10, 10, 10);
            const QImage screen = QGuiApplication::primaryScreen()
                                      ->grabWindow(0, at.x(), at.y(), at.width(), at.height())
                                      .toImage();
            screen.save(QString::fromStdString(std::string(getenv("SORVEL_SHOTS")) + "/playlist-" +
                                               name + "-screen.png"));
        }
        w->close();
    }
}

// Whether the icon is drawn near the start of the row: most of its opaque pixels are found there
// as they are (within a few levels).
bool IconDrawnIn(const QImage& shot, const QRect& row, const QImage& icon)
{
    for (int dx = 0; dx <= 8; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            const QPoint at(row.left() + dx, row.top() + (row.height() - icon.height()) / 2 + dy);
            int opaque = 0, same = 0;
            for (int y = 0; y < icon.height(); ++y)
                for (int x = 0; x < icon.width(); ++x) {
                    const QColor i = icon.pixelColor(x, y);
                    if (i.alpha() < 250 || !shot.valid(at + QPoint(x, y))) continue;
                    const QColor s = shot.pixelColor(at + QPoint(x, y));
                    ++opaque;
                    same += std::abs(i.red() - s.red()) < 40 &&
                            std::abs(i.green() - s.green()) < 40 &&
                            std::abs(i.blue() - s.blue()) < 40;
                }
            if (opaque > 0 && same * 10 >= opaque * 7) return true;
        }
    return false;
}

// In Simplified Chinese a last root opens the manual station-data update; it shows its icon (11)
// as every root shows its own, in either shipped skin.
TEST_F(SkinnedPlayList, EveryRootDrawsItsIconAlsoTheManualUpdateOne)
{
    for (const char* name : {"default", "daylight"}) {
        SCOPED_TRACE(name);
        auto w = MakeWindow(name, "chs");
        w->show();
        ASSERT_TRUE(test::WaitFor([&] { return w->isVisible(); }));
        const StationTreeModel& model = w->Model();
        ASSERT_EQ(model.rowCount(), 2);
        EXPECT_EQ(w->Tree().Items().Fields(w->Tree().Items().Child(NoNode, 1)).ImageIndex, 11);
        QTreeView* view = w->rtvRadio();
        const QSize iconSize = view->iconSize().isValid() ? view->iconSize() : QSize(16, 16);
        const QImage shot = view->viewport()->grab().toImage();
        for (int row = 0; row < model.rowCount(); ++row) {
            SCOPED_TRACE(row);
            const QModelIndex root = model.index(row, 0);
            const QIcon icon = model.data(root, Qt::DecorationRole).value<QIcon>();
            ASSERT_FALSE(icon.isNull());
            EXPECT_TRUE(IconDrawnIn(shot, view->visualRect(root), icon.pixmap(iconSize).toImage()));
        }
        if (const char* keep = getenv("SORVEL_SHOTS"))
            shot.save(QString("%1/tree-roots-chs-%2.png").arg(keep, name));
    }
}

TEST_F(SkinnedPlayList, ThumbAndTreeFollowEachOtherOverTenThousandRows)
{
    auto w = MakeWindow("default");
    w->show();
    OpenTree(*w);
    QScrollBar* bar = w->rtvRadio()->verticalScrollBar();
    const TRect track = Track(*w);
    const int thumb = w->pbSlide()->height();
    const int bottom = track.Top + track.Height() - thumb;
    EXPECT_EQ(w->pbSlide()->y(), track.Top);

    // The tree scrolled: the thumb follows.
    bar->setValue(bar->maximum());
    EXPECT_EQ(w->pbSlide()->y(), bottom);
    bar->setValue(bar->maximum() / 2);
    EXPECT_NEAR(w->pbSlide()->y(), track.Top + (bottom - track.Top) / 2.0, 1);
    bar->setValue(0);
    EXPECT_EQ(w->pbSlide()->y(), track.Top);

    // The thumb dragged: the tree follows, the thumb stays under the pointer.
    QWidget* slide = w->pbSlide();
    Mouse(slide, QEvent::MouseButtonPress, {3, 3});
    Mouse(slide, QEvent::MouseMove, {3, 3 + 60});
    EXPECT_EQ(slide->y(), track.Top + 60);
    const int dragged = bar->value();
    EXPECT_NEAR(dragged, 60.0 / (bottom - track.Top) * bar->maximum(), 25);
    Mouse(slide, QEvent::MouseMove, {3, 3 + 2000});  // far below the track: the end
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(slide->y(), bottom);
    Mouse(slide, QEvent::MouseButtonRelease, {3, 3 + 2000}, Qt::NoButton);
    EXPECT_EQ(slide->y(), bottom);

    // A click in the empty track: the thumb jumps under the pointer, the tree with it.
    const QPoint click(Center(track).x(), track.Top + 50);
    Mouse(w.get(), QEvent::MouseButtonPress, click);
    Mouse(w.get(), QEvent::MouseButtonRelease, click, Qt::NoButton);
    EXPECT_EQ(slide->y(), TrackClickThumbTop(click.y(), thumb));
    EXPECT_NEAR(bar->value(),
                double(slide->y() - track.Top) / (bottom - track.Top) * bar->maximum(), 25);
}

TEST_F(SkinnedPlayList, ThumbFollowsTheLocalListWhenItShows)
{
    auto w = MakeWindow("daylight");
    w->show();
    for (int i = 0; i < 300; ++i)
        w->List().InsertAddress("http://127.0.0.1/" + std::to_string(i), -1);
    w->SetTreeVisible(false);
    QScrollBar* bar = w->lstMusic()->verticalScrollBar();
    ASSERT_TRUE(test::WaitFor([&] { return bar->maximum() > 0; }));
    const TRect track = Track(*w);
    const int bottom = track.Top + track.Height() - w->pbSlide()->height();
    bar->setValue(bar->maximum());
    EXPECT_EQ(w->pbSlide()->y(), bottom);
    // The scroll buttons scroll the list now.
    const QPoint up = Center(w->ButtonPlaces()[TPlayListButtons::kScrollUp]);
    Mouse(w.get(), QEvent::MouseButtonPress, up);
    Mouse(w.get(), QEvent::MouseButtonRelease, up, Qt::NoButton);
    EXPECT_EQ(bar->value(), bar->maximum() - 1);
    EXPECT_LT(w->pbSlide()->y(), bottom);
    bar->setValue(0);
    EXPECT_EQ(w->pbSlide()->y(), track.Top);
}

TEST_F(SkinnedPlayList, ScrollDownButtonRepeatsWhileHeld)
{
    auto w = MakeWindow("default");
    w->show();
    OpenTree(*w);
    QScrollBar* bar = w->rtvRadio()->verticalScrollBar();
    const QPoint down = Center(w->ButtonPlaces()[TPlayListButtons::kScrollDown]);
    Mouse(w.get(), QEvent::MouseButtonPress, down);
    EXPECT_EQ(w->PlayListButtonIndex(), TPlayListButtons::kScrollDown);
    EXPECT_EQ(bar->value(), 1);  // once, at once
    // Again after half a second, then every 50 ms.
    EXPECT_TRUE(test::WaitFor([&] { return bar->value() >= 4; }, 2000));
    Mouse(w.get(), QEvent::MouseMove, down + QPoint(0, 40));  // off the button: stops
    EXPECT_EQ(w->PlayListButtonIndex(), -1);
    const int stopped = bar->value();
    EXPECT_FALSE(test::WaitFor([&] { return bar->value() != stopped; }, 300));
    Mouse(w.get(), QEvent::MouseButtonRelease, down, Qt::NoButton);
}

TEST_F(SkinnedPlayList, ButtonsRunTheirCommands)
{
    auto w = MakeWindow("default");
    w->show();
    int edits = 0;
    w->OnEditStation = [&](bool add) { edits += add ? 1 : 100; };
    w->Tree().LoadAllGroups();
    w->Tree().Items().SetSelected(w->Tree().FindRoot(-101));
    auto click = [&](int button) {
        const QPoint at = Center(w->ButtonPlaces()[button]);
        Mouse(w.get(), QEvent::MouseButtonPress, at);
        Mouse(w.get(), QEvent::MouseButtonRelease, at, Qt::NoButton);
    };
    click(0);  // "bAddRadio" on a user group: the station editor, to add
    EXPECT_EQ(edits, 1);
    click(4);  // "bFind"
    ASSERT_NE(w->frmFind(), nullptr);
    EXPECT_TRUE(w->frmFind()->isVisible());
    w->frmFind()->close();
    click(6);  // "bPlayListFormClose"
    EXPECT_FALSE(w->isVisible());
}

TEST_F(SkinnedPlayList, SnapsToTheMainWindowAndTravelsWithItUnderTheLock)
{
    auto w = MakeWindow("default");
    w->move(700, 500);
    w->show();
    // Dragged by its title to 5 pixels below the main window and 8 right of its left edge.
    const QPoint grab(200, 10);
    const QPoint target(108, 245);
    Mouse(w.get(), QEvent::MouseButtonPress, grab);
    {
        QMouseEvent move(QEvent::MouseMove, grab, QPointF(target + grab), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.get(), &move);
    }
    Mouse(w.get(), QEvent::MouseButtonRelease, grab, Qt::NoButton);
    EXPECT_EQ(w->pos(), QPoint(100, 240));  // exactly below, left edges aligned

    // Locked: moving the touching window moves both; apart, only the window moves.
    skin.SkinLockPlayListForm = true;
    auto drag = [&](QPoint by) {
        const QPoint from = w->mapToGlobal(grab);
        QMouseEvent press(QEvent::MouseButtonPress, grab, QPointF(from), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.get(), &press);
        QMouseEvent move(QEvent::MouseMove, grab, QPointF(from + by), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(w.get(), &move);
        QMouseEvent release(QEvent::MouseButtonRelease, grab, QPointF(from + by), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w.get(), &release);
    };
    drag({30, 20});
    EXPECT_EQ(w->pos(), QPoint(130, 260));
    EXPECT_EQ(main.pos(), QPoint(130, 120));
    main.move(0, 0);
    drag({5, 5});  // no snapping under the lock either
    EXPECT_EQ(w->pos(), QPoint(135, 265));
    EXPECT_EQ(main.pos(), QPoint(0, 0));
}

TEST_F(SkinnedPlayList, GripNeverMakesTheWindowSmallerThanTheSkinAllows)
{
    auto w = MakeWindow("default");
    w->resize(600, 400);
    w->show();
    QWidget* grip = w->lblResize();
    ASSERT_TRUE(grip->isVisible());
    EXPECT_EQ(grip->geometry().bottomRight(), QPoint(599, 399));
    Mouse(grip, QEvent::MouseButtonPress, {2, 2});
    Mouse(grip, QEvent::MouseMove, {2 - 10, 2 + 10});  // under 15 pixels: nothing yet
    EXPECT_EQ(w->size(), QSize(600, 400));
    Mouse(grip, QEvent::MouseMove, {2 - 500, 2 + 30});
    EXPECT_EQ(w->size(), QSize(skin.SkinFormMinWidth, 430));
    Mouse(grip, QEvent::MouseButtonRelease, {2 - 500, 2 + 30}, Qt::NoButton);
    // The grip and the buttons went with the corner.
    EXPECT_EQ(grip->geometry().bottomRight(), QPoint(skin.SkinFormMinWidth - 1, 429));
    EXPECT_EQ(w->ButtonPlaces(),
              PlayListButtonPlaces(skin, w->width() - skin.bmpSkinPlayList.width(),
                                   w->height() - skin.bmpSkinPlayList.height()));
}

}  // namespace
