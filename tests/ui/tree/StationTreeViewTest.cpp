/*
 * Runs the playlist window over a tree read from files in a data folder, feeds it mouse clicks,
 * keys and menu signals, and compares what the view, the model and the tree then hold. A station
 * chosen in the view travels through the window to a player that only records ids. ReloadTree(-1,
 * -1) brings in the roots; the stations of a group come later, when something expands or loads
 * that group, so their handles can be asked for only afterwards. Tests that aim the mouse at a row
 * show the window and wait for it before they read positions.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>

#include "TreeFixture.h"
#include "ui/playlist/StationTreeModel.h"
#include "ui/playlist/frmPlayListU.h"

using namespace sorvel;
using namespace treetest;

namespace {

// What a desktop delivers for a double-click: press, release, then the second press arriving
// as a double-click, and its release.
void DoubleClick(QWidget* w, QPoint at)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
    // sendEvent delivers before it returns and does not take ownership, so the event can live on
    // the stack and a caller can check results straight after DoubleClick.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, w->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &dbl);
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);
}

// Keeps the ids in call order with repeats, so playing station 3 twice reads {3, 3} and an
// unwanted extra play shows up too.
struct RecordingPlayer : IStationPlayer {
    std::vector<int> played;
    void PlayStation(int id) override { played.push_back(id); }
};

struct Window {
    // Declared before the window because members are built in this order: the folder has to exist
    // when the window's initialiser writes into it, and it outlives the window on destruction.
    DataFolder data;
    TfrmPlayList window;
    // The comma expression writes the standard files first and only then yields the tree, so the
    // files are in place when the window is constructed.
    explicit Window(const std::string& language = "eng")
        : window(
              (data.WriteStandardTree(), std::make_unique<TPlayListTree>(data.Options(language))))
    {
    }
    TPlayListTree& Tree() { return window.Tree(); }
    // Looks the index up afresh on every call. A plain QModelIndex must not be kept across changes
    // to the model, whereas the tests do keep node handles.
    QModelIndex Index(NodeHandle n) { return window.Model().IndexOf(n); }
};

}  // namespace

TEST(StationTreeModel, StaysConsistentWhileTheTreeChanges)
{
    Window w;
    // In Fatal mode a broken model rule ends the test program at the change that caused it. The
    // tester stays attached for the whole test and so also watches the deletions and the second
    // reload.
    QAbstractItemModelTester tester(&w.window.Model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    TPlayListTree& tree = w.Tree();
    // The tester walks every row and fetches every group it may, which loads them all.
    w.window.ReloadTree(-1, -1);
    QCoreApplication::processEvents();  // groups asked for inside a change load afterwards
    EXPECT_EQ(w.window.Model().rowCount(), 5);
    const NodeHandle pop = tree.FindRoot(-20);
    const QModelIndex popIndex = w.Index(pop);
    w.window.rtvRadio()->expand(popIndex);
    // Expanding in the view has to reach the tree's own expanded flag, not just the widget's
    // state.
    EXPECT_TRUE(tree.Items().Expanded(pop));
    EXPECT_EQ(w.window.Model().data(w.window.Model().index(1, 0, popIndex)).toString(), "Pop 3");

    // Child 0 of Pop is the group Rock. Once it is deleted Pop keeps only Pop 3, one row, and
    // losing the root -101 takes the roots from 5 to 4.
    tree.AddFavorite(tree.Items().Child(pop, 0));
    tree.DeleteNode(tree.Items().Child(pop, 0));
    tree.DeleteNode(tree.FindRoot(-101));
    EXPECT_EQ(w.window.Model().rowCount(), 4);
    EXPECT_EQ(w.window.Model().rowCount(w.Index(pop)), 1);

    tree.MarkTreeChanged();
    w.window.ReloadTree(2, 6);  // Pop 3, the fourth node of the third root's group
    QCoreApplication::processEvents();
    EXPECT_EQ(tree.Items().Caption(tree.PlayingNode()), "Pop 3");
    EXPECT_TRUE(w.window.rtvRadio()->isExpanded(w.Index(tree.FindRoot(-20))));
    // The reload has to move the view's current row to the playing node as well, so the tree and
    // the widget agree on it.
    EXPECT_EQ(w.window.rtvRadio()->currentIndex(), w.Index(tree.PlayingNode()));
}

TEST(StationTreeModel, DoubleClickOnAStationReachesThePlayer)
{
    Window w;
    RecordingPlayer player;
    w.window.SetStationPlayer(&player);
    w.window.ReloadTree(-1, -1);
    w.window.resize(300, 400);
    w.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));

    QTreeView* view = w.window.rtvRadio();
    const NodeHandle popRoot = w.Tree().FindRoot(-20);
    const QModelIndex pop = w.Index(popRoot);
    // A group not read yet reports children but has no rows. Without that the view would draw no
    // expander, and nobody could open the group to load it.
    EXPECT_TRUE(w.window.Model().hasChildren(pop));
    EXPECT_EQ(w.window.Model().rowCount(pop), 0);
    view->expand(pop);  // expanding a root loads its group
    EXPECT_TRUE(w.Tree().Items().Expanded(popRoot));
    // Five roots plus the four nodes of Pop: Rock, Rock 1, Rock 2 and Pop 3. The other groups are
    // still unread and add nothing.
    EXPECT_EQ(w.Tree().Items().Count(), 5 + 4);
    const QModelIndex station = w.window.Model().index(1, 0, pop);
    ASSERT_TRUE(station.isValid());
    // Item views put off their layout, so it is forced here; otherwise visualRect could answer for
    // the rows as they were before the group opened.
    view->doItemsLayout();
    const QPoint at = view->visualRect(station).center();

    // Mouse events go to the viewport, which is the widget that receives them in a scroll area and
    // the one visualRect measures in.
    DoubleClick(view->viewport(), at);
    // Exactly one entry: the plain click that starts the double-click plays nothing in this mode.
    EXPECT_EQ(player.played, std::vector<int>{3});
    EXPECT_EQ(w.Tree().PlayingNode(), StationTreeModel::HandleOf(station));

    // A double-click on a group opens it, loading its group, and plays nothing; single-click
    // mode plays on one click.
    const NodeHandle mineRoot = w.Tree().FindRoot(-101);
    DoubleClick(view->viewport(), view->visualRect(w.Index(mineRoot)).center());
    EXPECT_TRUE(view->isExpanded(w.Index(mineRoot)));
    EXPECT_EQ(w.Tree().Items().ChildCount(mineRoot), 2);
    EXPECT_EQ(player.played.size(), 1u);
    w.window.SetClickMode(true);
    // The old point still hits Pop 3, because the group opened since then, Mine, is the last root
    // and its new rows lie below.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(player.played, (std::vector<int>{3, 3}));
    // There a click opens a group, and a double-click leaves it open.
    const QModelIndex fav = w.Index(w.Tree().FindRoot(-99));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(fav).center());
    EXPECT_TRUE(view->isExpanded(fav));
    // The first click of the pair finds the group already open, so this catches a second press
    // that would toggle it shut.
    DoubleClick(view->viewport(), view->visualRect(fav).center());
    EXPECT_TRUE(view->isExpanded(fav));
    EXPECT_EQ(player.played.size(), 2u);
}

TEST(StationTreeModel, NextBringsAStationBelowThePanelToItsMiddle)
{
    DataFolder data;
    std::vector<std::string> group{"5/-1/-20/Long"};
    // One leading tab puts a station directly under the group. All sixty share the caption S, so
    // only the id tells them apart.
    for (int id = 1; id <= 60; ++id) group.push_back("\t0/-1/" + std::to_string(id) + "/S");
    data.Write("treesys.dat", {"5/-1/-20/Long=long.dat"});
    data.Write("treeuser.dat", {});
    data.Write("long.dat", group);
    TfrmPlayList window(std::make_unique<TPlayListTree>(data.Options()));
    window.ReloadTree(-1, -1);
    window.resize(300, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTreeView* view = window.rtvRadio();
    const QRect panel = view->viewport()->rect();

    int id = 0;
    QRect row;
    // The limit of 40 ends the walk even if the view never scrolls, and leaves twenty stations
    // below. Close to the end of the list the scroll bar would hit its maximum and the row could
    // not reach the middle.
    do {  // walk on until the station played lies beyond the first page
        id = window.SelectStation(1);
        // Pending layout and scrolling have to be carried out before the row's rectangle and the
        // bar's value are read.
        QCoreApplication::processEvents();
        row = view->visualRect(window.Model().IndexOf(window.Tree().PlayingNode()));
    } while (id > 0 && id < 40 && view->verticalScrollBar()->value() == 0);
    ASSERT_GT(id, 1);
    ASSERT_GT(view->verticalScrollBar()->value(), 0) << "the walk never left the first page";
    EXPECT_TRUE(panel.contains(row));
    // One row height is allowed either way, since scrolling by whole rows cannot hit the exact
    // centre.
    EXPECT_NEAR(row.center().y(), panel.center().y(), row.height())
        << "the stations after the one playing show too";

    // Within the panel the next station moves nothing.
    const int scrolled = view->verticalScrollBar()->value();
    window.SelectStation(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->verticalScrollBar()->value(), scrolled);
}

TEST(StationTreeModel, TreeKeysActOnTheSelectedNode)
{
    Window w;
    RecordingPlayer player;
    FakeStore store;
    store.fields.VHomepage = "www.example.org";
    std::vector<std::string> opened;
    w.window.SetStationPlayer(&player);
    w.Tree().SetStationStore(&store);
    w.window.SetUrlOpener([&](const std::string& url) { opened.push_back(url); });
    w.window.ReloadTree(-1, -1);
    w.window.show();
    w.window.activateWindow();
    // Key events are meant for the active window and the focused widget, so the test stops here if
    // activation fails instead of reporting misleading key results.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    QTreeView* view = w.window.rtvRadio();
    view->setFocus();

    const NodeHandle pop = w.Tree().FindRoot(-20), fav = w.Tree().FindRoot(-99);
    // Expanding loads the group; before that Pop has no child 1 to select.
    view->expand(w.Index(pop));
    view->setCurrentIndex(w.Index(w.Tree().Items().Child(pop, 1)));
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(player.played, std::vector<int>{3});
    QTest::keyClick(view, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(opened, std::vector<std::string>{"http://www.example.org"});

    // Ctrl+O adds outside the favourites and removes inside them.
    QTest::keyClick(view, Qt::Key_O, Qt::ControlModifier);
    // Fav A is listed although nothing here opened Favourites, so adding to an unread group must
    // keep the stations from its file.
    EXPECT_EQ(Captions(w.Tree().Items(), fav), (std::vector<std::string>{"Fav A", "Pop 3"}));
    view->expand(w.Index(fav));
    view->doItemsLayout();
    const NodeHandle added = w.Tree().Items().Child(fav, 1);
    const QPoint at = view->visualRect(w.Index(added)).center();
    // Pop 3 outside the favourites is selected until this press. Its copy inside must become the
    // selected node, or the next Ctrl+O would not be a removal.
    QTest::mousePress(view->viewport(), Qt::RightButton, {}, at);  // the right button selects
    QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, at);
    ASSERT_EQ(w.Tree().Items().Selected(), added);
    QTest::keyClick(view, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(Captions(w.Tree().Items(), fav), std::vector<std::string>{"Fav A"});
    view->setCurrentIndex(w.Index(fav));
    QTest::keyClick(view, Qt::Key_O, Qt::ControlModifier);  // never the group itself
    EXPECT_TRUE(w.Tree().Items().Exists(fav));
    EXPECT_EQ(Captions(w.Tree().Items(), fav), std::vector<std::string>{"Fav A"});
}

TEST(StationTreeModel, TreeColours)
{
    Window w;
    w.window.ReloadTree(-1, -1);
    w.window.resize(300, 400);
    w.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
    QTreeView* view = w.window.rtvRadio();
    const NodeHandle pop = w.Tree().FindRoot(-20);
    view->expand(w.Index(pop));
    w.Tree().Items().SetSelected(w.Tree().Items().Child(pop, 1));
    // A step of 0 starts the selected station itself instead of moving on, so one row is both
    // selected and playing and can serve for both colours.
    w.Tree().SelectStation(0);
    const QModelIndex playing = w.Index(w.Tree().PlayingNode());
    // The playing station's text, until a skin sets its own.
    EXPECT_EQ(w.window.Model().data(playing, Qt::ForegroundRole).value<QColor>(),
              QColor(0, 174, 239));

    // Whether a row is filled with colour at its right end, clear of its text; a style may
    // shade a fill by a level or two.
    const auto filled = [&](const QModelIndex& i, const QColor& colour) {
        // Grabs the viewport anew on each call, so a check sees the current colours. With a
        // tolerance of 3 per channel, a red of 8 accepts 5 to 11.
        const QColor c = view->viewport()->grab().toImage().pixelColor(
            view->viewport()->width() - 4, view->visualRect(i).center().y());
        return std::abs(c.red() - colour.red()) <= 3 && std::abs(c.green() - colour.green()) <= 3 &&
               std::abs(c.blue() - colour.blue()) <= 3;
    };
    const QColor selectedBack(8, 36, 107);
    EXPECT_TRUE(filled(playing, selectedBack));  // selected
    const QModelIndex mine = w.Index(w.Tree().FindRoot(-101));
    // Shows that the row is unfilled beforehand, so the fill found after the mouse move comes from
    // the pointer.
    EXPECT_FALSE(filled(mine, selectedBack));
    // In single-click mode the row under the pointer is drawn as selected.
    w.window.SetClickMode(true);
    QTest::mouseMove(view->viewport(), view->visualRect(mine).center());
    EXPECT_TRUE(filled(mine, selectedBack));
    w.window.SetTreeColors(Qt::green, QColor(200, 10, 10), Qt::yellow);
    // The new colours must apply without a reload: the second argument fills the selected row and
    // the first becomes the playing station's text.
    EXPECT_TRUE(filled(playing, QColor(200, 10, 10)));
    EXPECT_EQ(w.window.Model().data(playing, Qt::ForegroundRole).value<QColor>(),
              QColor(Qt::green));
}

TEST(StationTreeModel, RadioMenuPlaysByIdAndFollowsChanges)
{
    Window w;
    w.window.ReloadTree(-1, -1);
    // Only Pop is loaded, so its sub-menu can be filled at once while the other groups start
    // empty.
    w.Tree().EnsureGroupLoaded(w.Tree().FindRoot(-20));
    QMenu menu;
    std::vector<int> clicked;
    w.window.GetRadioMenu(&menu, [&](int id) { clicked.push_back(id); });
    ASSERT_EQ(menu.actions().size(), 5);
    QMenu* pop = menu.actions()[2]->menu();
    ASSERT_NE(pop, nullptr);
    pop->actions()[1]->trigger();
    EXPECT_EQ(clicked, std::vector<int>{3});

    // Compares the QAction pointers, so a menu rebuilt with equal texts would still fail.
    const auto before = menu.actions();
    w.window.GetRadioMenu(&menu, [&](int id) { clicked.push_back(id); });
    EXPECT_EQ(menu.actions(), before);  // unchanged tree: the same copy
    w.Tree().DeleteNode(w.Tree().FindRoot(-101));
    w.window.GetRadioMenu(&menu, [&](int id) { clicked.push_back(id); });
    EXPECT_EQ(menu.actions().size(), 4);
    // Pop and Rock, and the three groups not read yet; the old copies are gone.
    EXPECT_EQ(menu.findChildren<QMenu*>().size(), 5);

    // A group the tree has not read yet is read when its sub-menu opens.
    QMenu* favourites = menu.actions()[0]->menu();
    ASSERT_NE(favourites, nullptr);
    EXPECT_TRUE(favourites->isEmpty());
    // Emitted by hand because no menu is shown in the test; this signal is what makes the sub-menu
    // read its group.
    emit favourites->aboutToShow();
    ASSERT_EQ(favourites->actions().size(), 1);
    EXPECT_EQ(favourites->actions()[0]->text(), "Fav A");
    favourites->actions()[0]->trigger();
    EXPECT_EQ(clicked.back(), 10);
}

TEST(StationTreeModel, WindowMovesTheOldTreeFileAtCreation)
{
    DataFolder d;
    d.Write("tree.dat", {"0/-1/-20/Pop=pop.dat"});
    // Construction alone must do the move: no ReloadTree follows, and the line has to arrive in
    // treesys.dat unchanged.
    TfrmPlayList window(std::make_unique<TPlayListTree>(d.Options()));
    EXPECT_FALSE(d.Exists("tree.dat"));
    EXPECT_EQ(d.Read("treesys.dat"), std::vector<std::string>{"0/-1/-20/Pop=pop.dat"});
}
