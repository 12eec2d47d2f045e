/*
 * Shows the station tree core to a Qt view as a one-column item model that keeps no rows of its
 * own. A model index carries the node's handle as its internal id, so lookups go from index to
 * handle to core and back. As an observer of the core, the model turns its paired change notices
 * into Qt's reset, insert and remove calls, and passes expansion, selection and scrolling on as
 * request signals. A group is loaded through a callback when the view fetches more rows, and later
 * if a change is still being reported.
 */
#include "ui/playlist/StationTreeModel.h"

#include <exception>

#include "foundation/LogU.h"

namespace sorvel {

StationTreeModel::StationTreeModel(TTreeCore& tree, std::function<void(NodeHandle)> loadGroup,
                                   std::function<NodeHandle()> playing, QObject* parent)
    : QAbstractItemModel(parent),
      tree_(tree),
      loadGroup_(std::move(loadGroup)),
      playing_(std::move(playing))
{
    // The core keeps a pointer to this model until the destructor takes it back, so the core must
    // outlive the model.
    tree_.AddObserver(this);
}

StationTreeModel::~StationTreeModel()
{
    tree_.RemoveObserver(this);
}

NodeHandle StationTreeModel::HandleOf(const QModelIndex& index)
{
    return index.isValid() ? static_cast<NodeHandle>(index.internalId()) : NoNode;
}

QModelIndex StationTreeModel::IndexOf(NodeHandle node) const
{
    if (!tree_.Exists(node)) return {};
    return createIndex(tree_.Row(node), 0, static_cast<quintptr>(node));
}

QModelIndex StationTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || (parent.isValid() && parent.column() != 0)) return {};
    const NodeHandle child = tree_.Child(HandleOf(parent), row);
    return child == NoNode ? QModelIndex() : createIndex(row, 0, static_cast<quintptr>(child));
}

QModelIndex StationTreeModel::parent(const QModelIndex& child) const
{
    // A root's parent is NoNode, which IndexOf turns into the invalid index Qt expects above
    // top-level rows.
    return IndexOf(tree_.Parent(HandleOf(child)));
}

int StationTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0) return 0;
    return tree_.ChildCount(HandleOf(parent));
}

int StationTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool StationTreeModel::hasChildren(const QModelIndex& parent) const
{
    const NodeHandle node = HandleOf(parent);
    if (parent.isValid() && (parent.column() != 0 || !tree_.Exists(node))) return false;
    // An unloaded root has no child rows yet; its flag alone lets the view offer to expand it,
    // which leads to fetchMore.
    return tree_.ChildCount(node) > 0 || (node != NoNode && tree_.HasChildrenFlag(node));
}

bool StationTreeModel::canFetchMore(const QModelIndex& parent) const
{
    const NodeHandle node = HandleOf(parent);
    return tree_.IsRoot(node) && !tree_.Loaded(node);
}

void StationTreeModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent) || !loadGroup_) return;
    const NodeHandle node = HandleOf(parent);
    if (changing_ > 0) {
        // Asked from inside a change notice: loading now would start a change inside the one
        // being reported. The handle stays safe to use later; a node gone by then is skipped.
        QMetaObject::invokeMethod(
            this, [this, node] { Load(node); }, Qt::QueuedConnection);
        return;
    }
    Load(node);
}

void StationTreeModel::Load(NodeHandle node)
{
    // Asked again here because a queued call can run after another request has loaded the same
    // group.
    if (!tree_.IsRoot(node) || tree_.Loaded(node)) return;
    try {
        loadGroup_(node);
    } catch (const std::exception& e) {
        // The group stays unloaded; the view shows it empty and may ask again.
        LogE("fetchMore", e);
    }
}

QVariant StationTreeModel::data(const QModelIndex& index, int role) const
{
    const NodeHandle node = HandleOf(index);
    if (!tree_.Exists(node)) return {};
    switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdString(tree_.Caption(node));
        case Qt::DecorationRole: {
            const int image = tree_.Fields(node).ImageIndex;
            // With 12 icons the indexes 0 to 11 are drawn; -1 or 12 leaves the node without one.
            if (image >= 0 && image < static_cast<int>(icons_.size())) return icons_[image];
            return {};
        }
        // The found node is tested first, so a node both found and playing gets the font that goes
        // with the found background.
        case Qt::ForegroundRole:
            if (found_ && found_() == node) return foundFont_;
            if (playingColor_.isValid() && playing_ && playing_() == node) return playingColor_;
            return {};
        case Qt::BackgroundRole:
            if (found_ && found_() == node) return foundBack_;
            return {};
        default:
            return {};
    }
}

Qt::ItemFlags StationTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    // Nodes are dragged inside the tree; where they may go is the tree's decision.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

void StationTreeModel::SetFoundNode(std::function<NodeHandle()> found, const QColor& font,
                                    const QColor& back)
{
    // The callback is asked whenever a row's colours are, so nothing is redrawn here; whoever
    // moves the found node must refresh the rows.
    found_ = std::move(found);
    foundFont_ = font;
    foundBack_ = back;
}

void StationTreeModel::SetIcons(std::vector<QIcon> icons)
{
    icons_ = std::move(icons);
    if (rowCount() == 0) return;
    // No row moves; the pair of signals makes an attached view lay out its rows again with the new
    // icons.
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

void StationTreeModel::SetPlayingColor(const QColor& color)
{
    playingColor_ = color;
    if (playing_) NodeChanged(playing_());
}

// changing_ covers each change from its begin to the return of its end, so that slots run by
// the end signal still count as inside the change.
void StationTreeModel::TreeAboutToReset()
{
    ++changing_;
    beginResetModel();
}

void StationTreeModel::TreeReset()
{
    endResetModel();
    --changing_;
}

void StationTreeModel::RowsAboutToBeInserted(NodeHandle parent, int first, int last)
{
    ++changing_;
    // Roots arrive with NoNode as parent, and its invalid index is how Qt names the top level.
    beginInsertRows(IndexOf(parent), first, last);
}

void StationTreeModel::RowsInserted(NodeHandle, int, int)
{
    endInsertRows();
    --changing_;
}

void StationTreeModel::RowsAboutToBeRemoved(NodeHandle parent, int first, int last)
{
    ++changing_;
    beginRemoveRows(IndexOf(parent), first, last);
}

void StationTreeModel::RowsRemoved(NodeHandle, int, int)
{
    endRemoveRows();
    --changing_;
}

void StationTreeModel::NodeChanged(NodeHandle node)
{
    const QModelIndex i = IndexOf(node);
    if (i.isValid()) emit dataChanged(i, i);
}

void StationTreeModel::ExpandedChanged(NodeHandle node, bool expanded)
{
    emit expandRequested(IndexOf(node), expanded);
}

void StationTreeModel::SelectionChanged(NodeHandle node)
{
    // With nothing selected the index sent out is invalid, and the receiver has to handle that.
    emit selectRequested(IndexOf(node));
}
void StationTreeModel::MakeVisible(NodeHandle node)
{
    emit scrollRequested(IndexOf(node));
}

}  // namespace sorvel
