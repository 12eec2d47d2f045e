#pragma once
// TListViewEx: a list view in report style whose rows are sorted when a column header is
// clicked: the same header again reverses the order, another header sorts by that column in the
// current direction.
#include <QTreeWidget>

#include <string>
#include <vector>

namespace sorvel {

// stNone: header clicks do not sort; stData: numbers; stText, stBoth: locale-aware text.
enum TSortType { stNone, stData, stText, stBoth };

class TListViewEx : public QTreeWidget {
    Q_OBJECT
public:
    explicit TListViewEx(QWidget* parent = nullptr);

    TSortType SortType() const { return sortType_; }
    void SetSortType(TSortType type) { sortType_ = type; }
    int SortColumn() const { return sortColumn_; }
    bool Ascending() const { return ascending_; }

    // Sorts by column (0 the caption, c >= 1 the sub-item c - 1).
    void SortByColumn(int column);

    // The comparisons, ascending: < 0, 0 or > 0. A row without the sub-item counts as empty
    // text or 0 on its own side only, so the order stays a strict weak ordering. Rows that
    // compare equal keep their order.
    static int CompareText(const QTreeWidgetItem& a, const QTreeWidgetItem& b, int column);
    static int CompareData(const QTreeWidgetItem& a, const QTreeWidgetItem& b, int column);

private:
    TSortType sortType_ = stNone;
    int sortColumn_ = -1;
    bool ascending_ = true;
};

}  // namespace sorvel
