// The list box that reports its scroll state and the list view sorted by column, offscreen.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QScrollBar>
#include <QStringListModel>
#include <QTest>

#include "support/qt/QtWait.h"
#include "ui/controls/ListViewEx.h"
#include "ui/controls/MyListBox.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << list.join(",").toStdString();
}
QT_END_NAMESPACE

namespace sorvel {
namespace {

TEST(TMyListBox, MaxPosIsTheLastPositionWithTheBottomRowInView)
{
    struct Case {
        int max, clientHeight, itemHeight, maxPos;
    };
    const Case cases[] = {
        {99, 200, 20, 90},                   // 100 rows, 10 to a page
        {99, 210, 20, 90},                   // a part row does not count
        {4, 200, 20, -5},                    // all rows fit: <= 0
        {0, 200, 20, -9},  {99, 200, 0, 0},  // nothing to measure a row by
    };
    for (const auto& c : cases)
        EXPECT_EQ(TMyListBox::MaxPos(c.max, c.clientHeight, c.itemHeight), c.maxPos) << c.max;
}

TEST(TMyListBox, ReportsItsScrollStateAfterPaintingAndScrolling)
{
    TMyListBox box;
    QStringList rows;
    for (int i = 0; i < 100; ++i) rows << QString("Row %1").arg(i);
    QStringListModel model(rows);
    box.setModel(&model);
    box.resize(200, 10 * box.ItemHeight() + 2 * box.frameWidth());
    struct {
        int min = -1, max = -1, pos = -1, calls = 0;
    } got;
    box.OnVertScroll = [&](int mn, int mx, int pos) { got = {mn, mx, pos, got.calls + 1}; };
    box.show();
    ASSERT_TRUE(test::WaitFor([&] { return got.calls > 0; }));
    EXPECT_EQ(got.min, 0);
    EXPECT_EQ(got.max, 90);  // 99 - 10 + 1
    box.verticalScrollBar()->setValue(90);
    EXPECT_EQ(got.pos, 90);

    // Rows that all fit report MaxPos <= 0.
    model.setStringList({"a", "b"});
    box.update();
    ASSERT_TRUE(test::WaitFor([&] { return got.max <= 0; }));
}

// A list view of rows given as caption and sub-items; a row may have fewer sub-items.
void Fill(TListViewEx& view, const std::vector<QStringList>& rows)
{
    view.setColumnCount(3);
    for (const QStringList& cells : rows) new QTreeWidgetItem(&view, cells);
}

QStringList Captions(const TListViewEx& view)
{
    QStringList out;
    for (int i = 0; i < view.topLevelItemCount(); ++i) out << view.topLevelItem(i)->text(0);
    return out;
}

TEST(TListViewEx, SortsTextAndNumbersByTheClickedColumn)
{
    struct Case {
        TSortType type;
        int column;
        std::vector<QStringList> rows;
        QStringList ascending;
    };
    const Case cases[] = {
        // numbers: a text that is not one counts as 0
        {stData, 1, {{"a", "10"}, {"b", "9"}, {"c", "x"}}, {"c", "b", "a"}},
        {stData, 0, {{"12"}, {"-3"}, {"7"}}, {"-3", "7", "12"}},
        // text: by the locale's collation, case-sensitive
        {stText, 0, {{"pear"}, {"Apple"}, {"banana"}}, {"Apple", "banana", "pear"}},
        {stBoth, 1, {{"r1", "b"}, {"r2", "a"}, {"r3", "c"}}, {"r2", "r1", "r3"}},
        // a row without the sub-item counts as empty text or 0 on its own side only, so the
        // order stays consistent: "r2" first, then the others by their values
        {stText, 2, {{"r1", "", "m"}, {"r2"}, {"r3", "", "b"}}, {"r2", "r3", "r1"}},
        {stData, 2, {{"r1", "", "5"}, {"r2"}, {"r3", "", "-1"}}, {"r3", "r2", "r1"}},
        // equal keys keep their order, both ways
        {stData, 1, {{"a", "1"}, {"b", "0"}, {"c", "1"}, {"d", "0"}}, {"b", "d", "a", "c"}},
    };
    for (const auto& c : cases) {
        TListViewEx view;
        view.SetSortType(c.type);
        Fill(view, c.rows);
        view.SortByColumn(c.column);
        EXPECT_EQ(Captions(view), c.ascending) << c.type << "/" << c.column;
    }
}

TEST(TListViewEx, SameHeaderReversesAnotherKeepsTheDirection)
{
    TListViewEx view;
    view.SetSortType(stData);
    Fill(view, {{"a", "1", "30"}, {"b", "0", "10"}, {"c", "1", "20"}, {"d", "0", "10"}});
    view.show();
    auto click = [&](int column) {
        QTest::mouseClick(view.header()->viewport(), Qt::LeftButton, {},
                          QPoint(view.header()->sectionViewportPosition(column) + 5, 5));
    };
    click(1);
    EXPECT_EQ(Captions(view), (QStringList{"b", "d", "a", "c"}));
    EXPECT_TRUE(view.Ascending());
    click(1);  // the same header: reversed; equal keys keep their order
    EXPECT_EQ(Captions(view), (QStringList{"a", "c", "b", "d"}));
    EXPECT_FALSE(view.Ascending());
    click(2);  // another header: descending stays descending
    EXPECT_EQ(view.SortColumn(), 2);
    EXPECT_EQ(Captions(view), (QStringList{"a", "c", "b", "d"}));
    EXPECT_FALSE(view.Ascending());

    // Without a sort type header clicks change nothing.
    TListViewEx plain;
    Fill(plain, {{"b"}, {"a"}});
    plain.show();
    QTest::mouseClick(plain.header()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(Captions(plain), (QStringList{"b", "a"}));
    EXPECT_EQ(plain.SortColumn(), -1);
}

}  // namespace
}  // namespace sorvel
