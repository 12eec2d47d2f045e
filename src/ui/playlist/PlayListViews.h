#pragma once
// The playlist window's own views and the local list's model, shared by the window's files: the
// station tree and the local list take drops (frmPlayListDrops.cpp); the scroll thumb belongs to
// the skinned frame (frmPlayListFrame.cpp).
#include <QAbstractListModel>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTreeView>
#include <functional>
#include <vector>

#include "ui/controls/MyListBox.h"
#include "ui/playlist/LocalPlayList.h"
#include "ui/seams/DropTargetSeam.h"

class QDropEvent;

namespace sorvel {

// The local play list's rows: the numbered display names, the current entry in the playing
// colour and the found entry in the selected row's colours.
class TLocalListModel final : public QAbstractListModel {
public:
    explicit TLocalListModel(TLocalPlayList& list) : list_(list), rows_(list.Count()) {}

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : list_.Count();
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        const int row = index.row();
        if (!index.isValid() || row >= list_.Count()) return {};
        switch (role) {
            case Qt::DisplayRole:
                return QString::fromStdString(list_.RowText(row));
            case Qt::ToolTipRole:
                return QString::fromStdString(list_.Entry(row));
            case Qt::ForegroundRole:
                if (row == list_.FoundIndex()) return FoundFont;
                if (row == list_.GetCurrentListIndex()) return PlayingFont;
                return {};
            case Qt::BackgroundRole:
                if (row == list_.FoundIndex()) return FoundBack;
                return {};
            default:
                return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid()) return Qt::ItemIsDropEnabled;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
               Qt::ItemIsDropEnabled;
    }
    Qt::DropActions supportedDropActions() const override
    {
        return Qt::MoveAction | Qt::CopyAction;
    }
    // The entries changed: a new count resets the rows, otherwise they are redrawn.
    void Changed()
    {
        if (rows_ != list_.Count()) {
            beginResetModel();
            rows_ = list_.Count();
            endResetModel();
        } else if (rows_ > 0) {
            emit dataChanged(index(0), index(rows_ - 1));
        }
    }

    QColor PlayingFont{0, 174, 239};
    QColor FoundFont{255, 255, 255};
    QColor FoundBack{8, 36, 107};

private:
    TLocalPlayList& list_;
    int rows_;
};

// The station tree: drops of its own nodes go to the tree's drag rules, anything else to the
// window's drop handling.
class TRadioTreeWidget final : public QTreeView {
public:
    using QTreeView::QTreeView;
    std::function<void(QDropEvent*)> OnDrop;
    std::function<void(const TDroppedData&)> OnDropData;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// The local play list: rows dragged inside it move; files and addresses dropped on it are
// added where they fall.
class TMusicListView final : public TMyListBox {
public:
    using TMyListBox::TMyListBox;
    std::function<void(std::vector<int>, int)> OnMoveRows;
    std::function<void(const TDroppedData&)> OnDropData;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// The scroll thumb: the skin's thumb face, or its pressed face while dragged.
class TSlideBox final : public QWidget {
public:
    using QWidget::QWidget;
    void SetFace(QImage face)
    {
        face_ = std::move(face);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawImage(0, 0, face_);
    }

private:
    QImage face_;
};

}  // namespace sorvel
