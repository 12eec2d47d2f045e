#include "ui/controls/MyListBox.h"

#include <QScrollBar>

#include <algorithm>

namespace sorvel {

TMyListBox::TMyListBox(QWidget* parent) : QListView(parent)
{
    // Positions count rows, as the owner's scroll bar does.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // A scroll without a repaint (the range changing while hidden) is told as well.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { ReportVertScroll(); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { ReportVertScroll(); });
}

int TMyListBox::MaxPos(int max, int clientHeight, int itemHeight)
{
    if (itemHeight <= 0) return 0;
    return max - clientHeight / itemHeight + 1;
}

int TMyListBox::ScrollMax() const
{
    // One position per row; Qt's own maximum already leaves the last page out.
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    return std::max(0, rows - 1);
}

int TMyListBox::ItemHeight() const
{
    if (!model() || model()->rowCount(rootIndex()) == 0) return fontMetrics().height();
    return std::max(1, sizeHintForRow(0));
}

void TMyListBox::ReportVertScroll()
{
    if (!OnVertScroll) return;
    const QScrollBar* bar = verticalScrollBar();
    OnVertScroll(bar->minimum(), MaxPos(ScrollMax(), viewport()->height(), ItemHeight()),
                 bar->value());
}

void TMyListBox::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    ReportVertScroll();
}

}  // namespace sorvel
