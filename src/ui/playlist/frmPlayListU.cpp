#include "ui/playlist/frmPlayListU.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

#include "foundation/CommonUQt.h"
#include "ui/playlist/PlayListStationInfo.h"
#include "ui/playlist/StationTreeModel.h"

namespace sorvel {

namespace {

// Hot tracking: the row under the pointer is drawn in the colours of the selected one.
class HotTrackDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->state & QStyle::State_MouseOver) option->state |= QStyle::State_Selected;
    }
};

}  // namespace

TfrmPlayList::TfrmPlayList() : TfrmPlayList(std::make_unique<TPlayListTree>()) {}

TfrmPlayList::TfrmPlayList(std::unique_ptr<TPlayListTree> tree, QWidget* parent)
    : QWidget(parent), tree_(std::move(tree)), openUrl_(OpenURL)
{
    setObjectName("frmPlayList");
    rtvRadio_ = new QTreeView(this);
    rtvRadio_->setObjectName("rtvRadio");
    rtvRadio_->header()->hide();
    rtvRadio_->setIndentation(19);
    rtvRadio_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rtvRadio_->setUniformRowHeights(true);
    model_ = std::make_unique<StationTreeModel>(
        tree_->Items(), [this](NodeHandle root) { tree_->EnsureGroupLoaded(root); },
        [this] { return tree_->PlayingNode(); });
    rtvRadio_->setModel(model_.get());
    rtvRadio_->setItemDelegate(new HotTrackDelegate(rtvRadio_));
    // The colours a skin without a [Tree] section leaves.
    SetTreeColors(QColor(0, 174, 239), QColor(8, 36, 107), QColor(255, 255, 255));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(rtvRadio_);
    Wire();
    AddTreeAction("nPlay", {Qt::Key_Return, Qt::Key_Enter}, &TfrmPlayList::nPlayClick);
    // Both on Ctrl+O: only the one offered for the selected node is active.
    nAddFavorite_ = AddTreeAction("nAddFavorite", {QKeySequence(Qt::CTRL | Qt::Key_O)},
                                  &TfrmPlayList::nAddFavoriteClick);
    nDelFavorite_ = AddTreeAction("nDelFavorite", {QKeySequence(Qt::CTRL | Qt::Key_O)},
                                  &TfrmPlayList::nDelFavoriteClick);
    AddTreeAction("nProgramList", {QKeySequence(Qt::CTRL | Qt::Key_L)},
                  &TfrmPlayList::nProgramListClick);
    UpdateFavoriteActions();
    tree_->MigrateTreeFile();
}

TfrmPlayList::~TfrmPlayList()
{
    // Detach the view while the tree is alive: nothing it emits may reach a freed tree.
    rtvRadio_->setModel(nullptr);
}

void TfrmPlayList::Wire()
{
    TTreeCore& core = tree_->Items();
    connect(rtvRadio_, &QTreeView::expanded, this, [this](const QModelIndex& i) {
        tree_->SetExpanded(StationTreeModel::HandleOf(i), true);
    });
    connect(rtvRadio_, &QTreeView::collapsed, this, [this](const QModelIndex& i) {
        tree_->SetExpanded(StationTreeModel::HandleOf(i), false);
    });
    connect(rtvRadio_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, &core](const QModelIndex& current) {
                core.SetSelected(StationTreeModel::HandleOf(current));
                UpdateFavoriteActions();
            });
    connect(model_.get(), &StationTreeModel::expandRequested, this,
            [this](const QModelIndex& i, bool on) {
                if (i.isValid() && rtvRadio_->isExpanded(i) != on) rtvRadio_->setExpanded(i, on);
            });
    connect(model_.get(), &StationTreeModel::selectRequested, this, [this](const QModelIndex& i) {
        if (rtvRadio_->currentIndex() != i) rtvRadio_->setCurrentIndex(i);
        UpdateFavoriteActions();
    });
    connect(model_.get(), &StationTreeModel::scrollRequested, this, [this](const QModelIndex& i) {
        // A row outside the panel is brought half a page in, to the middle, so the stations
        // around the one playing show too; a row already in view stays where it is.
        if (!rtvRadio_->viewport()->rect().contains(rtvRadio_->visualRect(i)))
            rtvRadio_->scrollTo(i, QAbstractItemView::PositionAtCenter);
    });
    connect(rtvRadio_, &QTreeView::doubleClicked, this, &TfrmPlayList::rtvRadioDblClick);
    connect(rtvRadio_, &QTreeView::clicked, this, &TfrmPlayList::rtvRadioClick);

    // The owner draws its own scroll bar from the range the tree reports.
    auto report = [this] {
        QScrollBar* bar = rtvRadio_->verticalScrollBar();
        const QModelIndex first = model_->index(0, 0);
        const int rowHeight = first.isValid() ? rtvRadio_->visualRect(first).height() : 0;
        // Qt's maximum already leaves the last page visible; add the page back for the
        // whole-range maximum the report expects.
        tree_->View().VertScrolled(bar->minimum(), bar->maximum() + bar->pageStep() - 1,
                                   bar->value(), rtvRadio_->viewport()->height(), rowHeight);
    };
    connect(rtvRadio_->verticalScrollBar(), &QScrollBar::rangeChanged, this, report);
    connect(rtvRadio_->verticalScrollBar(), &QScrollBar::valueChanged, this, report);
}

void TfrmPlayList::rtvRadioDblClick(const QModelIndex& index)
{
    tree_->ActivateNode(StationTreeModel::HandleOf(index));
}

void TfrmPlayList::rtvRadioClick(const QModelIndex& index)
{
    if (!clickMode_) return;
    // Auto-expand: a click opens a closed group, where a double-click would otherwise.
    if (model_->hasChildren(index) && !rtvRadio_->isExpanded(index)) rtvRadio_->expand(index);
    rtvRadioDblClick(index);
}

QAction* TfrmPlayList::AddTreeAction(const char* name, const QList<QKeySequence>& keys,
                                     void (TfrmPlayList::*click)())
{
    auto* action = new QAction(rtvRadio_);
    action->setObjectName(name);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WidgetShortcut);
    rtvRadio_->addAction(action);
    connect(action, &QAction::triggered, this, click);
    return action;
}

void TfrmPlayList::nPlayClick()
{
    tree_->PlaySelected();
}

void TfrmPlayList::nAddFavoriteClick()
{
    tree_->AddFavorite(tree_->Items().Selected());
}

void TfrmPlayList::nDelFavoriteClick()
{
    tree_->RemoveFavorite(tree_->Items().Selected());
}

void TfrmPlayList::nProgramListClick()
{
    const std::string url = tree_->GetProgramListUrl(tree_->Items().Selected());
    if (!url.empty() && openUrl_) openUrl_(url);
}

void TfrmPlayList::UpdateFavoriteActions()
{
    const NodeHandle selected = tree_->Items().Selected();
    const bool inFavorites =
        tree_->GetRootOf(selected) == tree_->FindRoot(TPlayListTree::FavoritesGroupId) &&
        selected != NoNode;
    nAddFavorite_->setVisible(!inFavorites);
    nDelFavorite_->setVisible(inFavorites);
    nDelFavorite_->setEnabled(tree_->IsEditable(selected));
}

int TfrmPlayList::ReloadTree(int rootIndex, int nodeIndex)
{
    const int count = tree_->ReloadTree(rootIndex, nodeIndex);
    rtvRadio_->setEnabled(count > 0);
    return count;
}

void TfrmPlayList::SetTreeVisible(bool visible)
{
    tree_->SetTreeVisible(visible);
    rtvRadio_->setVisible(visible);
}

void TfrmPlayList::SetClickMode(bool on)
{
    clickMode_ = on;
    // Hot tracking: the row under the pointer is highlighted while single clicks play.
    rtvRadio_->setMouseTracking(on);
    rtvRadio_->setAttribute(Qt::WA_Hover, on);
    // The click already opened the group; the double-click must not close it again.
    rtvRadio_->setExpandsOnDoubleClick(!on);
}

void TfrmPlayList::GetRadioMenu(QMenu* menu, std::function<void(int)> onClick)
{
    const std::uint64_t before = menuCopy_.Generation;
    tree_->GetRadioMenu(menuCopy_);
    if (menu == menuFilled_ && !menu->isEmpty() && before == menuCopy_.Generation &&
        !menuCopy_.Items.empty())
        return;
    // clear() leaves the sub-menus made by addMenu, which their own actions belong to.
    menu->clear();
    qDeleteAll(menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly));
    std::function<void(QMenu*, const std::vector<TRadioMenuItem>&)> fill =
        [&](QMenu* into, const std::vector<TRadioMenuItem>& items) {
            for (const auto& item : items) {
                const QString caption = QString::fromStdString(item.Caption);
                if (!item.Items.empty()) {
                    fill(into->addMenu(caption), item.Items);
                    continue;
                }
                QAction* action = into->addAction(caption);
                action->setData(item.Tag);
                if (item.IsStation)
                    connect(action, &QAction::triggered, menu,
                            [onClick, id = item.Tag] { onClick(id); });
            }
        };
    fill(menu, menuCopy_.Items);
    menuFilled_ = menu;
}

void TfrmPlayList::SetTreeColors(const QColor& playingFont, const QColor& selectedBack,
                                 const QColor& selectedFont)
{
    model_->SetPlayingColor(playingFont);
    QPalette p = rtvRadio_->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Highlight, selectedBack);
        p.setColor(group, QPalette::HighlightedText, selectedFont);
    }
    rtvRadio_->setPalette(p);
}

std::string TPlayListServices::StationInfoText(const TStationRecord& fields)
{
    return sorvel::StationInfoText(fields);
}

}  // namespace sorvel
