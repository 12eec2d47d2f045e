/*
 * Orders the rows of a flat tree widget itself when a header section is clicked, in place of Qt's
 * own sorting. A click reaches SortByColumn unless the sort type is stNone; that updates the
 * remembered column and direction, picks a comparison and puts the rows back in the new order.
 */
#include "ui/controls/ListViewEx.h"

#include <QHeaderView>

#include <algorithm>

#include "platform/PascalStr.h"

namespace sorvel {

namespace {

// The caption for column 0, sub-item column - 1 otherwise; "" when the row has none.
QString CellText(const QTreeWidgetItem& item, int column)
{
    return column < item.columnCount() ? item.text(column) : QString();
}

}  // namespace

TListViewEx::TListViewEx(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setSortingEnabled(false);  // the rows are ordered here, stably
    header()->setSectionsClickable(true);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (sortType_ == stNone) return;
        SortByColumn(column);
        header()->viewport()->update();
    });
}

int TListViewEx::CompareText(const QTreeWidgetItem& a, const QTreeWidgetItem& b, int column)
{
    return QString::localeAwareCompare(CellText(a, column), CellText(b, column));
}

int TListViewEx::CompareData(const QTreeWidgetItem& a, const QTreeWidgetItem& b, int column)
{
    // Text that is not a number counts as 0, so such rows sort among the zeros.
    const int x = StrToIntDef(CellText(a, column).toStdString(), 0);
    const int y = StrToIntDef(CellText(b, column).toStdString(), 0);
    return x < y ? -1 : x > y ? 1 : 0;
}

void TListViewEx::SortByColumn(int column)
{
    if (column == sortColumn_)
        ascending_ = !ascending_;
    else
        sortColumn_ = column;
    const auto compare = sortType_ == stData ? &CompareData : &CompareText;
    // Taking an item out hands its ownership to the caller; until the last loop puts them back,
    // only this vector holds the rows.
    std::vector<QTreeWidgetItem*> rows;
    while (topLevelItemCount() > 0) rows.push_back(takeTopLevelItem(0));
    const bool ascending = ascending_;
    std::stable_sort(
        rows.begin(), rows.end(),
        [compare, column, ascending](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
            // Descending swaps the operands and does not negate the result: equal rows must give
            // false both ways, or stable_sort would lose its valid ordering.
            return ascending ? compare(*a, *b, column) < 0 : compare(*b, *a, column) < 0;
        });
    for (QTreeWidgetItem* row : rows) addTopLevelItem(row);
}

}  // namespace sorvel
