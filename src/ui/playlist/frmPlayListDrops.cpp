// The playlist window's drops: what the station tree and the local list take from other
// programs, and where the window puts it.
#include "ui/playlist/frmPlayListU.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTreeView>
#include <QUrl>

#include "platform/PascalStr.h"
#include "ui/playlist/PlayListViews.h"
#include "ui/playlist/StationTreeModel.h"

namespace sorvel {

namespace {

// What another program dropped: files as local paths, else the first address; the point where
// it fell, in the coordinates of the view's viewport.
TDroppedData DroppedDataOf(const QDropEvent& event)
{
    const QMimeData* mime = event.mimeData();
    TDroppedData data;
    data.X = event.position().toPoint().x();
    data.Y = event.position().toPoint().y();
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile())
            data.Files.push_back(url.toLocalFile().toStdString());
        else if (data.URL.empty())
            data.URL = url.toString().toStdString();
    }
    if (data.URL.empty() && data.Files.empty() && mime->hasText())
        data.URL = mime->text().trimmed().toStdString();
    return data;
}

}  // namespace

void TRadioTreeWidget::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->source() == this)
        QTreeView::dragEnterEvent(event);
    else if (event->mimeData()->hasUrls() || event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TRadioTreeWidget::dragMoveEvent(QDragMoveEvent* event)
{
    QTreeView::dragMoveEvent(event);
    event->acceptProposedAction();
}

void TRadioTreeWidget::dropEvent(QDropEvent* event)
{
    if (event->source() != this) {
        if (OnDropData) OnDropData(DroppedDataOf(*event));
        event->acceptProposedAction();
        return;
    }
    if (OnDrop) OnDrop(event);
    // The tree moved the node itself; the view must not remove anything.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    stopAutoScroll();
}

void TMusicListView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->source() == this || event->mimeData()->hasUrls() || event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TMusicListView::dragMoveEvent(QDragMoveEvent* event)
{
    TMyListBox::dragMoveEvent(event);
    event->acceptProposedAction();
}

void TMusicListView::dropEvent(QDropEvent* event)
{
    const int row = indexAt(event->position().toPoint()).row();
    if (event->source() == this) {
        std::vector<int> rows;
        for (const QModelIndex& i : selectionModel()->selectedRows()) rows.push_back(i.row());
        if (row >= 0 && OnMoveRows) OnMoveRows(rows, row);
    } else if (OnDropData) {
        OnDropData(DroppedDataOf(*event));
    }
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    stopAutoScroll();
}

void TfrmPlayList::TreeDrop(QDropEvent* event)
{
    const QModelIndex at = rtvRadio_->indexAt(event->position().toPoint());
    editor_->DragNode(tree_->Items().Selected(), StationTreeModel::HandleOf(at));
}

void TfrmPlayList::DropOnList(const TDroppedData& data, int row)
{
    const std::string first = !data.URL.empty()    ? data.URL
                              : data.Files.empty() ? std::string()
                                                   : data.Files.front();
    if (first.empty()) return;
    if (LowerCase(ExtractFileExt(first)) == ".zip") {
        tree_->OpenUpdateData(NoNode, first);
        return;
    }
    if (tree_->IsTreeVisible()) return;  // the station editor takes dropped addresses there
    if (!data.URL.empty())
        list_->InsertAddress(data.URL, row);
    else
        list_->AddFiles(data.Files, row);
}

void TfrmPlayList::DropOnView(const QAbstractItemView& view, TDroppedData data)
{
    const QPoint at = view.viewport()->mapTo(this, QPoint(data.X, data.Y));
    data.X = at.x();
    data.Y = at.y();
    dropUrlFilesDrop(data);
}

void TfrmPlayList::dropUrlFilesDrop(const TDroppedData& data)
{
    const bool placed = data.X >= 0 && data.Y >= 0;
    const auto indexAt = [this, &data, placed](QAbstractItemView* view) {
        return placed ? view->indexAt(view->viewport()->mapFrom(this, QPoint(data.X, data.Y)))
                      : QModelIndex();
    };
    if (!tree_->IsTreeVisible()) return DropOnList(data, indexAt(lstMusic_).row());
    const std::string ext = LowerCase(ExtractFileExt(data.URL));
    if (data.URL.empty() || ext == ".zip") return DropOnList(data, -1);
    // Dropped files are ignored over the tree; a link becomes a new station beside the one it
    // fell on.
    if (const QModelIndex i = indexAt(rtvRadio_); i.isValid()) rtvRadio_->setCurrentIndex(i);
    if (OnDropStation) OnDropStation(data.Title, data.URL);
}

}  // namespace sorvel
