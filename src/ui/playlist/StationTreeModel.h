#pragma once
// The station tree as a Qt item model: one column, rows straight from the tree core, a root's
// group loaded when the view first asks for its rows. The view's expansion, selection and
// scrolling follow the core through the three request signals.
#include <QAbstractItemModel>
#include <QColor>
#include <QIcon>
#include <functional>
#include <vector>

#include "stationdb/TreeCore.h"

namespace sorvel {

class StationTreeModel final : public QAbstractItemModel, private ITreeObserver {
    Q_OBJECT
public:
    // loadGroup loads a root's group; playing tells which node to draw in the playing colour.
    StationTreeModel(TTreeCore& tree, std::function<void(NodeHandle)> loadGroup,
                     std::function<NodeHandle()> playing, QObject* parent = nullptr);
    ~StationTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QModelIndex IndexOf(NodeHandle node) const;
    static NodeHandle HandleOf(const QModelIndex& index);

    void SetIcons(std::vector<QIcon> icons);
    void SetPlayingColor(const QColor& color);
    // The node the last search found, drawn in the selected row's colours.
    void SetFoundNode(std::function<NodeHandle()> found, const QColor& font, const QColor& back);

signals:
    void expandRequested(const QModelIndex& index, bool expanded);
    void selectRequested(const QModelIndex& index);
    void scrollRequested(const QModelIndex& index);

private:
    void TreeAboutToReset() override;
    void TreeReset() override;
    void RowsAboutToBeInserted(NodeHandle parent, int first, int last) override;
    void RowsInserted(NodeHandle parent, int first, int last) override;
    void RowsAboutToBeRemoved(NodeHandle parent, int first, int last) override;
    void RowsRemoved(NodeHandle parent, int first, int last) override;
    void NodeChanged(NodeHandle node) override;
    void ExpandedChanged(NodeHandle node, bool expanded) override;
    void SelectionChanged(NodeHandle node) override;
    void MakeVisible(NodeHandle node) override;

    void Load(NodeHandle root);

    TTreeCore& tree_;
    int changing_ = 0;
    std::function<void(NodeHandle)> loadGroup_;
    std::function<NodeHandle()> playing_;
    std::function<NodeHandle()> found_;
    QColor foundFont_;
    QColor foundBack_;
    std::vector<QIcon> icons_;
    QColor playingColor_;
};

}  // namespace sorvel
