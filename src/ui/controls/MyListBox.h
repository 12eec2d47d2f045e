#pragma once
// TMyListBox: a list box that tells its owner its vertical scroll state after each repaint, so a
// skinned window can hide the list's own scroll bar and draw one of its own beside it.
#include <QListView>

#include <functional>

namespace sorvel {

// MinPos, MaxPos, CurPos; MaxPos is the last position at which the bottom row is fully visible.
using TListVertScrollEvent = std::function<void(int minPos, int maxPos, int curPos)>;

class TMyListBox : public QListView {
    Q_OBJECT
public:
    explicit TMyListBox(QWidget* parent = nullptr);

    TListVertScrollEvent OnVertScroll;

    // max is the whole scroll range (rows - 1); a list whose rows all fit gives MaxPos <= 0.
    static int MaxPos(int max, int clientHeight, int itemHeight);
    // The whole scroll range of the list (rows - 1, 0 for an empty list).
    int ScrollMax() const;
    int ItemHeight() const;
    // Raises OnVertScroll with the current state, when assigned.
    void ReportVertScroll();

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace sorvel
