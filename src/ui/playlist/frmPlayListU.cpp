#include "ui/playlist/frmPlayListU.h"

#include <QAbstractListModel>
#include <QAction>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include "foundation/CommonUQt.h"
#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "foundation/LanguageUQt.h"
#include "foundation/LogU.h"
#include "platform/PascalStr.h"
#include "ui/channels/Channels.h"
#include "ui/dialogs/frmFindU.h"
#include "ui/dialogs/frmGroupU.h"
#include "ui/dialogs/frmRenameU.h"
#include "ui/dialogs/frmSetChannelU.h"
#include "ui/playlist/PlayListStationInfo.h"
#include "ui/playlist/RadioMenu.h"
#include "ui/playlist/StationTreeModel.h"
#include "ui/skin/SkinLoader.h"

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

// The station tree: drops of its own nodes go to the tree's drag rules, anything else to the
// window's drop handling.
class TRadioTreeWidget final : public QTreeView {
public:
    using QTreeView::QTreeView;
    std::function<void(QDropEvent*)> OnDrop;
    std::function<void(const TDroppedData&)> OnDropData;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (event->source() == this)
            QTreeView::dragEnterEvent(event);
        else if (event->mimeData()->hasUrls() || event->mimeData()->hasText())
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        QTreeView::dragMoveEvent(event);
        event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override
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
};

// The local play list: rows dragged inside it move; files and addresses dropped on it are
// added where they fall.
class TMusicListView final : public TMyListBox {
public:
    using TMyListBox::TMyListBox;
    std::function<void(std::vector<int>, int)> OnMoveRows;
    std::function<void(const TDroppedData&)> OnDropData;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (event->source() == this || event->mimeData()->hasUrls() || event->mimeData()->hasText())
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        TMyListBox::dragMoveEvent(event);
        event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override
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
};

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

// The scroll repeat of the held scroll buttons on a real timer.
class TQtRepeatTimer final : public IRepeatTimer {
public:
    TQtRepeatTimer(QObject* owner, std::function<void()> tick) : timer_(owner)
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, owner, std::move(tick));
    }
    void Start(int intervalMs) override { timer_.start(intervalMs); }
    void Stop() override { timer_.stop(); }

private:
    QTimer timer_;
};

Qt::CursorShape SizingCursor(TFrameHit hit)
{
    switch (hit) {
        case TFrameHit::BottomRight:
        case TFrameHit::TopLeft:
            return Qt::SizeFDiagCursor;
        case TFrameHit::BottomLeft:
        case TFrameHit::TopRight:
            return Qt::SizeBDiagCursor;
        case TFrameHit::Left:
        case TFrameHit::Right:
            return Qt::SizeHorCursor;
        case TFrameHit::Top:
        case TFrameHit::Bottom:
            return Qt::SizeVerCursor;
        default:
            return Qt::ArrowCursor;
    }
}

TRect WindowRect(const QRect& r)
{
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

}  // namespace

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

TfrmPlayList::TfrmPlayList() : TfrmPlayList(std::make_unique<TPlayListTree>()) {}

TfrmPlayList::TfrmPlayList(std::unique_ptr<TPlayListTree> tree, QWidget* parent)
    : QWidget(parent),
      tree_(std::move(tree)),
      editor_(std::make_unique<TTreeEditor>(*tree_)),
      list_(std::make_unique<TLocalPlayList>()),
      openUrl_(OpenURL)
{
    setObjectName("frmPlayList");
    auto* treeView = new TRadioTreeWidget(this);
    treeView->OnDrop = [this](QDropEvent* e) { TreeDrop(e); };
    treeView->OnDropData = [this, treeView](TDroppedData d) { DropOnView(*treeView, d); };
    rtvRadio_ = treeView;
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
    rtvRadio_->setDragEnabled(true);
    rtvRadio_->setAcceptDrops(true);
    rtvRadio_->setDropIndicatorShown(true);
    rtvRadio_->setDragDropMode(QAbstractItemView::DragDrop);
    rtvRadio_->setDefaultDropAction(Qt::MoveAction);
    // While dragging, the tree scrolls when the pointer comes within two rows of an edge.
    rtvRadio_->setAutoScrollMargin(2 * rtvRadio_->fontMetrics().height() + 8);
    rtvRadio_->setContextMenuPolicy(Qt::CustomContextMenu);
    model_->SetFoundNode([this] { return editor_->FoundNode(); }, QColor(255, 255, 255),
                         QColor(8, 36, 107));
    editor_->ProcessMessages = [] { QCoreApplication::processEvents(); };
    // The recently-played list goes to disk within a second of changing, at most once a second.
    recentSave_ = new QTimer(this);
    recentSave_->setSingleShot(true);
    connect(recentSave_, &QTimer::timeout, this, [this] { tree_->SaveRecent(); });
    tree_->OnRecentChanged = [this] {
        if (!recentSave_->isActive()) recentSave_->start(1000);
    };

    auto* listView = new TMusicListView(this);
    listView->OnMoveRows = [this](std::vector<int> rows, int to) {
        list_->MoveRows(std::move(rows), to);
        lstMusic_->clearSelection();
    };
    listView->OnDropData = [this, listView](TDroppedData d) { DropOnView(*listView, d); };
    lstMusic_ = listView;
    lstMusic_->setObjectName("lstMusic");
    lstMusic_->OnVertScroll = [this](int mn, int mx, int pos) {
        if (lstMusic_->isVisible()) VertScroll(mn, mx, pos);
    };
    listModel_ = std::make_unique<TLocalListModel>(*list_);
    lstMusic_->setModel(listModel_.get());
    lstMusic_->setUniformItemSizes(true);
    lstMusic_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstMusic_->setDragEnabled(true);
    lstMusic_->setAcceptDrops(true);
    lstMusic_->setDropIndicatorShown(true);
    lstMusic_->setAutoScrollMargin(2 * lstMusic_->fontMetrics().height() + 4);
    lstMusic_->setDragDropMode(QAbstractItemView::DragDrop);
    lstMusic_->setContextMenuPolicy(Qt::CustomContextMenu);
    lstMusic_->setTextElideMode(Qt::ElideRight);
    lstMusic_->hide();
    list_->OnChange = [this] { listModel_->Changed(); };
    list_->OnFocusRow = [this](int row) {
        const QModelIndex i = listModel_->index(row);
        lstMusic_->setCurrentIndex(i);
        lstMusic_->scrollTo(i);
    };
    // The colours a skin without a [Tree] section leaves.
    SetTreeColors(QColor(0, 174, 239), QColor(8, 36, 107), QColor(255, 255, 255));
    // The panel fills the window until a skin gives it its place within the frame.
    pnlStretch_ = new QWidget(this);
    pnlStretch_->setObjectName("pnlStretch");
    auto* layout = new QVBoxLayout(pnlStretch_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    rtvRadio_->setParent(pnlStretch_);
    lstMusic_->setParent(pnlStretch_);
    layout->addWidget(rtvRadio_);
    layout->addWidget(lstMusic_);
    frameLayout_ = new QVBoxLayout(this);
    frameLayout_->setContentsMargins(0, 0, 0, 0);
    frameLayout_->addWidget(pnlStretch_);
    pbSlide_ = new TSlideBox(this);
    pbSlide_->setObjectName("pbSlide");
    pbSlide_->hide();
    pbSlide_->installEventFilter(this);
    lblResize_ = new QWidget(this);
    lblResize_->setObjectName("lblResize");
    lblResize_->setCursor(Qt::SizeFDiagCursor);
    lblResize_->hide();
    lblResize_->installEventFilter(this);
    repeatTimer_ = std::make_unique<TQtRepeatTimer>(this, [this] { buttons_->Tick(); });
    buttons_ = std::make_unique<TPlayListButtons>(*repeatTimer_);
    buttons_->OnFaceChanged = [this] { update(); };
    buttons_->OnScroll = [this](int lines) { ScrollLines(lines); };
    buttons_->OnRelease = [this](int index) { SkinButtonAction(index); };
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
    BuildTreeMenu();
    BuildListMenu();
    tree_->MigrateTreeFile();
}

TfrmPlayList::~TfrmPlayList()
{
    // Detach the views while the tree and list are alive: nothing they emit may reach them.
    rtvRadio_->setModel(nullptr);
    lstMusic_->setModel(nullptr);
    list_->OnChange = nullptr;
    list_->OnFocusRow = nullptr;
    tree_->OnRecentChanged = nullptr;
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
                pmTreeMenuPopup();
                SelectionFollowers();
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
    rtvRadio_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    tree_->View().OnVertScroll = [this](int mn, int mx, int pos) {
        if (rtvRadio_->isVisible()) VertScroll(mn, mx, pos);
    };
    connect(rtvRadio_->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            &TfrmPlayList::ReportTreeScroll);
    connect(rtvRadio_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &TfrmPlayList::ReportTreeScroll);
}

void TfrmPlayList::ReportTreeScroll()
{
    int max = 0, clientHeight = 0, rowHeight = 0;
    ViewMeasures(rtvRadio_, max, clientHeight, rowHeight);
    const QScrollBar* bar = rtvRadio_->verticalScrollBar();
    tree_->View().VertScrolled(bar->minimum(), max, bar->value(), clientHeight, rowHeight);
}

void TfrmPlayList::rtvRadioDblClick(const QModelIndex& index)
{
    if (editor_->Busy()) return;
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
    lstMusic_->setVisible(!visible);
    if (!visible && list_->Count() > 0)
        lstMusic_->scrollTo(listModel_->index(list_->GetCurrentListIndex()),
                            QAbstractItemView::PositionAtCenter);
    PositionSlider();  // the thumb follows the view now shown
}

int TfrmPlayList::PlayNext(int currentId)
{
    const int answer = tree_->PlayNext(currentId);
    if (answer == -1) list_->StepListItem(1);
    return answer;
}

int TfrmPlayList::PlayPrevious()
{
    const int answer = tree_->PlayPrevious();
    if (answer == -1) list_->StepListItem(2);
    return answer;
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
    FillRadioMenu(menu, *tree_, menuCopy_.Items, onClick);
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
    lstMusic_->setPalette(p);
    listModel_->PlayingFont = playingFont;
    listModel_->FoundFont = selectedFont;
    listModel_->FoundBack = selectedBack;
    model_->SetFoundNode([this] { return editor_->FoundNode(); }, selectedFont, selectedBack);
}

// ---- pop-up menus

QAction* TfrmPlayList::AddAction(QWidget* owner, QMenu* menu, const char* name, const char* text,
                                 const QList<QKeySequence>& keys, std::function<void()> click)
{
    auto* action = new QAction(text, owner);
    action->setObjectName(name);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WidgetShortcut);
    owner->addAction(action);
    menu->addAction(action);
    connect(action, &QAction::triggered, this, [this, click] {
        // While a merge runs only Esc is heard.
        if (editor_->Busy()) return;
        click();
        pmTreeMenuPopup();  // the keys follow what the command changed (a paste now possible)
    });
    return action;
}

void TfrmPlayList::BuildTreeMenu()
{
    pmTreeMenu_ = new QMenu(this);
    pmTreeMenu_->setObjectName("pmTreeMenu");
    const auto existing = [this](const char* name, const char* text) {
        QAction* a = rtvRadio_->findChild<QAction*>(name);
        a->setText(text);
        pmTreeMenu_->addAction(a);
        return a;
    };
    existing("nAddFavorite", "Add to &Favorites");
    existing("nDelFavorite", "Remove from &Favorites");
    existing("nPlay", "&Play");
    existing("nProgramList", "Program &List");
    pmTreeMenu_->addSeparator();
    using M = TTreeMenuState;
    TTreeEditor& e = *editor_;
    const auto rule = [this](QAction* a, bool M::*when) { menuRules_.emplace_back(a, when); };
    rule(AddAction(rtvRadio_, pmTreeMenu_, "nCut", "Cu&t", {QKeySequence::Cut},
                   [&e] { e.nCutClick(); }),
         &M::Cut);
    AddAction(rtvRadio_, pmTreeMenu_, "nCopy", "&Copy", {QKeySequence::Copy},
              [&e] { e.nCopyClick(); });
    rule(AddAction(rtvRadio_, pmTreeMenu_, "nPaste", "&Paste", {QKeySequence::Paste},
                   [&e] { e.nPasteClick(); }),
         &M::Paste);
    rule(AddAction(rtvRadio_, pmTreeMenu_, "nDel", "&Delete",
                   {Qt::Key_Delete, QKeySequence(Qt::CTRL | Qt::Key_Delete)},
                   [&e] { e.nDelClick(); }),
         &M::Cut);
    rule(AddAction(rtvRadio_, pmTreeMenu_, "nIncorporate", "&Incorporate",
                   {QKeySequence(Qt::CTRL | Qt::Key_I)}, [&e] { e.nIncorporateClick(); }),
         &M::Incorporate);
    pmTreeMenu_->addSeparator();
    AddAction(rtvRadio_, pmTreeMenu_, "nFind", "&Find...", {QKeySequence(Qt::CTRL | Qt::Key_F)},
              [this] { nFindClick(); });
    AddAction(rtvRadio_, pmTreeMenu_, "nFindNext", "Find &Next", {Qt::Key_F3},
              [this] { nFindNextClick(); });
    rule(AddAction(rtvRadio_, pmTreeMenu_, "nSetChannel", "Set C&hannel...",
                   {QKeySequence(Qt::CTRL | Qt::Key_H)}, [this] { nSetChannelClick(); }),
         &M::EditRadio);
    QAction* click = AddAction(rtvRadio_, pmTreeMenu_, "nClickMode", "Single-Click &Mode", {},
                               [this] { SetClickMode(!clickMode_); });
    click->setCheckable(true);
    pmTreeMenu_->addSeparator();
    rule(AddAction(rtvRadio_, pmTreeMenu_, "nAddGroup", "Add &Group...",
                   {QKeySequence(Qt::CTRL | Qt::Key_G)}, [this] { nAddGroupClick(); }),
         &M::AddRadio);
    rule(AddAction(rtvRadio_, pmTreeMenu_, "nModifyGroup", "&Rename Group...",
                   {QKeySequence(Qt::CTRL | Qt::Key_Y)}, [this] { nModifyGroupClick(); }),
         &M::ModifyGroup);
    BuildToolMenu();
    QMenu* view = pmTreeMenu_->addMenu("&View");
    view->setObjectName("nView1");
    AddAction(rtvRadio_, view, "nSort", "&Sort", {QKeySequence(Qt::CTRL | Qt::Key_S)},
              [&e] { e.nSortClick(); });
    AddAction(rtvRadio_, view, "nSortSubtree", "Sort &Branch", {}, [&e] { e.nSortSubtreeClick(); });
    AddAction(rtvRadio_, view, "nSortAll", "Sort &All", {}, [&e] { e.nSortAllClick(); });
    view->addSeparator();
    AddAction(rtvRadio_, view, "nExpandSubtree", "&Expand Branch", {}, [this, &e] {
        InOneUpdate([&] { e.ExpandSubtree(tree_->Items().Selected(), true); });
    });
    AddAction(rtvRadio_, view, "nCollapseSubtree", "&Collapse Branch", {}, [this, &e] {
        InOneUpdate([&] { e.ExpandSubtree(tree_->Items().Selected(), false); });
    });
    AddAction(rtvRadio_, view, "nExpandAll", "E&xpand All", {},
              [this, &e] { InOneUpdate([&] { e.ExpandAll(true); }); });
    AddAction(rtvRadio_, view, "nCollapseAll", "C&ollapse All", {},
              [this, &e] { InOneUpdate([&] { e.ExpandAll(false); }); });
    // Esc is heard even while a merge runs: it stops it.
    auto* esc = new QAction(rtvRadio_);
    esc->setShortcut(Qt::Key_Escape);
    esc->setShortcutContext(Qt::WidgetShortcut);
    rtvRadio_->addAction(esc);
    connect(esc, &QAction::triggered, this, [this] { editor_->Abort(); });

    connect(pmTreeMenu_, &QMenu::aboutToShow, this, &TfrmPlayList::pmTreeMenuPopup);
    connect(rtvRadio_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        pmTreeMenuPopup();
        pmTreeMenu_->popup(rtvRadio_->viewport()->mapToGlobal(at));
    });
    pmTreeMenuPopup();
}

// The station tools' entries: the editor beside the group commands, the rest in a sub-menu.
void TfrmPlayList::BuildToolMenu()
{
    using M = TTreeMenuState;
    using C = TStationToolCommand;
    const auto tool = [this](C command) {
        return [this, command] {
            if (toolMenu_) toolMenu_->RunToolCommand(command);
        };
    };
    const auto rule = [this](QAction* a, bool M::*when) { menuRules_.emplace_back(a, when); };
    QAction* groupAdd = rtvRadio_->findChild<QAction*>("nAddGroup");
    QAction* addRadio = AddAction(rtvRadio_, pmTreeMenu_, "nAddRadio", "&Add Radio...",
                                  {QKeySequence(Qt::CTRL | Qt::Key_A)}, tool(C::AddRadio));
    QAction* editRadio = AddAction(rtvRadio_, pmTreeMenu_, "nEditRadio", "&Modify Radio...",
                                   {QKeySequence(Qt::CTRL | Qt::Key_M)}, tool(C::EditRadio));
    // The station entries stand before the group entries.
    pmTreeMenu_->removeAction(addRadio);
    pmTreeMenu_->removeAction(editRadio);
    pmTreeMenu_->insertAction(groupAdd, addRadio);
    pmTreeMenu_->insertAction(groupAdd, editRadio);
    rule(addRadio, &M::AddRadio);
    rule(editRadio, &M::EditRadio);
    QMenu* tools = pmTreeMenu_->addMenu("&Tools");
    tools->setObjectName("nDataTool1");
    rule(AddAction(rtvRadio_, tools, "nTestRadio", "&Test Radio...",
                   {QKeySequence(Qt::CTRL | Qt::Key_T)}, tool(C::TestRadio)),
         &M::TestRadio);
    rule(AddAction(rtvRadio_, tools, "nTreeGenerator", "Tree &Generator...", {},
                   tool(C::TreeGenerator)),
         &M::TestRadio);
    tools->addSeparator();
    rule(AddAction(rtvRadio_, tools, "nImportData", "&Import Data...", {}, tool(C::ImportData)),
         &M::AddRadio);
    rule(AddAction(rtvRadio_, tools, "nExportData", "&Export Data...", {}, tool(C::ExportData)),
         &M::AddRadio);
    AddAction(rtvRadio_, tools, "nExportAllData", "Export &All Data...", {},
              tool(C::ExportAllData));
}

void TfrmPlayList::InOneUpdate(const std::function<void()>& change)
{
    // Many groups open or close at once: the tree is drawn once, afterwards.
    rtvRadio_->setUpdatesEnabled(false);
    change();
    rtvRadio_->setUpdatesEnabled(true);
}

void TfrmPlayList::pmTreeMenuPopup()
{
    const TTreeMenuState state = editor_->MenuState();
    for (auto& [action, when] : menuRules_) action->setEnabled(state.*when);
    if (auto* click = rtvRadio_->findChild<QAction*>("nClickMode")) click->setChecked(clickMode_);
    UpdateFavoriteActions();
}

void TfrmPlayList::BuildListMenu()
{
    pmListMenu_ = new QMenu(this);
    pmListMenu_->setObjectName("pmListMenu");
    QWidget* l = lstMusic_;
    AddAction(l, pmListMenu_, "nPlay_LB", "&Play", {Qt::Key_Return, Qt::Key_Enter},
              [this] { nPlay_LBClick(); });
    pmListMenu_->addSeparator();
    AddAction(l, pmListMenu_, "nAddFiles_LB", "Add &File(s)...",
              {QKeySequence(Qt::ALT | Qt::Key_A)}, [this] { nAddFiles_LBClick(); });
    AddAction(l, pmListMenu_, "nAddFolder_LB", "Add &Directory...",
              {QKeySequence(Qt::ALT | Qt::Key_D)}, [this] { nAddFolder_LBClick(); });
    AddAction(l, pmListMenu_, "nDelete_LB", "&Delete", {Qt::Key_Delete},
              [this] { nDelete_LBClick(); });
    AddAction(l, pmListMenu_, "nClearAll_LB", "&Clear All", {QKeySequence(Qt::CTRL | Qt::Key_E)},
              [this] { list_->ClearAll(); });
    AddAction(l, pmListMenu_, "nSelectAll_LB", "Select &All", {QKeySequence(Qt::CTRL | Qt::Key_A)},
              [this] { lstMusic_->selectAll(); });
    pmListMenu_->addSeparator();
    AddAction(l, pmListMenu_, "nFind_LB", "&Find...", {QKeySequence(Qt::CTRL | Qt::Key_F)},
              [this] { nFindClick(); });
    AddAction(l, pmListMenu_, "nFindNext_LB", "Find &Next", {Qt::Key_F3},
              [this] { nFindNextClick(); });
    AddAction(l, pmListMenu_, "nRename", "&Rename...", {QKeySequence(Qt::ALT | Qt::Key_C)},
              [this] { nRenameClick(); });
    AddAction(l, pmListMenu_, "nFileInfomation_LB", "File &Information...",
              {QKeySequence(Qt::ALT | Qt::Key_I)}, [this] { nFileInfomation_LBClick(); });

    connect(lstMusic_, &QListView::doubleClicked, this, [this] { nPlay_LBClick(); });
    connect(lstMusic_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                list_->SetFocusedRow(current.row());
                // A shown file information window follows the focused entry.
                if (OnFileInformation && current.isValid())
                    OnFileInformation(list_->Entry(current.row()), false);
            });
    connect(lstMusic_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A right click on another row makes that row the one the commands act on.
        const QModelIndex i = lstMusic_->indexAt(at);
        if (i.isValid() && i != lstMusic_->currentIndex()) {
            lstMusic_->clearSelection();
            lstMusic_->setCurrentIndex(i);
        }
        pmListMenu_->popup(lstMusic_->viewport()->mapToGlobal(at));
    });
}

// ---- tree commands

void TfrmPlayList::SelectionFollowers()
{
    const NodeHandle s = tree_->Items().Selected();
    if (tree_->IsStation(s)) {
        if (frmSetChannel_ && frmSetChannel_->isVisible())
            frmSetChannel_->SetNewEdit(ChannelText(tree_->IdOf(s), tree_->Items().Caption(s)));
        if (toolMenu_) toolMenu_->StationSelected(tree_->IdOf(s));
        if (OnStationSelected) OnStationSelected(tree_->IdOf(s), tree_->Items().Caption(s));
    } else if (frmGroup_ && frmGroup_->isVisible() && tree_->IsEditable(s)) {
        frmGroup_->SetInput(tree_->Items().Caption(s));
    }
}

void TfrmPlayList::nAddGroupClick()
{
    if (tree_->Items().Count() == 0) return;
    GroupDialog().ShowFor('A');
}

TfrmGroup& TfrmPlayList::GroupDialog()
{
    if (!frmGroup_) {
        frmGroup_ = new TfrmGroup(this);
        ApplyLanguage(frmGroup_);
        frmGroup_->OnOk = [this](char mode, const std::string& caption) {
            if (mode == 'M')
                editor_->RenameGroup(caption);
            else
                editor_->AddGroup(caption);
        };
    }
    return *frmGroup_;
}

void TfrmPlayList::nModifyGroupClick()
{
    const NodeHandle s = tree_->Items().Selected();
    if (tree_->Items().Count() == 0 || !tree_->Items().Exists(s)) return;
    GroupDialog().ShowFor('M', tree_->Items().Caption(s));
}

void TfrmPlayList::SetChannelBinding(std::function<std::string()> userIni,
                                     std::function<void()> refreshLabels)
{
    userIni_ = std::move(userIni);
    refreshLabels_ = std::move(refreshLabels);
}

void TfrmPlayList::nSetChannelClick()
{
    if (tree_->Items().Count() == 0) return;
    if (!frmSetChannel_) {
        frmSetChannel_ = new TfrmSetChannel(
            this, userIni_ ? userIni_ : [] { return GetUserIniFileName(); },
            [this] {
                if (refreshLabels_) refreshLabels_();
            });
        ApplyLanguage(frmSetChannel_);
    }
    const NodeHandle s = tree_->Items().Selected();
    frmSetChannel_->ShowFor(
        tree_->IsStation(s) ? ChannelText(tree_->IdOf(s), tree_->Items().Caption(s)) : "");
}

bool TfrmPlayList::RunFind(const TFindRequest& r)
{
    if (tree_->IsTreeVisible())
        return editor_->FindNode(r.Text, r.Direction, true, r.MatchCase, r.Mode);
    return list_->FindListItem(r.Text, r.Direction, true, r.MatchCase, r.Mode);
}

void TfrmPlayList::nFindClick()
{
    if (!frmFind_) {
        frmFind_ = new TfrmFind(this);
        ApplyLanguage(frmFind_);
        frmFind_->OnFind = [this](const TFindRequest& r) { return RunFind(r); };
        frmFind_->OnClose = [this] {
            editor_->ResetFind();
            list_->ResetFind();
        };
    }
    frmFind_->ShowFind();
}

void TfrmPlayList::nFindNextClick()
{
    if (!frmFind_) return;
    const TFindRequest r = frmFind_->Request();
    if (r.Text.empty()) return;
    if (!tree_->IsTreeVisible()) lstMusic_->clearSelection();
    if (!RunFind(r)) ShowInfo(NotFoundText(r.Text), this);
}

void TfrmPlayList::TreeDrop(QDropEvent* event)
{
    const QModelIndex at = rtvRadio_->indexAt(event->position().toPoint());
    editor_->DragNode(tree_->Items().Selected(), StationTreeModel::HandleOf(at));
}

// ---- list commands

void TfrmPlayList::nPlay_LBClick()
{
    if (list_->Count() == 0) return;
    list_->StepListItem(0);
    if (playListItem_) playListItem_();
}

std::vector<std::string> TfrmPlayList::AskMediaFiles()
{
    const QString allMedia = FormText(this, "dlgOpen.AllMedia", "All media");
    // The patterns stay out of the list of filters: some kinds have dozens.
    const QStringList files = QFileDialog::getOpenFileNames(
        this, FormText(this, "dlgOpen", "Open File(s)"), QString::fromStdString(list_->LastFolder),
        FilterToQt(BuildOpenFilter(allMedia.toStdString())).join(";;"), nullptr,
        QFileDialog::HideNameFilterDetails);
    std::vector<std::string> chosen;
    for (const QString& f : files) chosen.push_back(f.toStdString());
    return chosen;
}

bool TfrmPlayList::OpenFiles()
{
    const std::vector<std::string> chosen = AskMediaFiles();
    if (chosen.empty()) return false;
    list_->OpenFiles(chosen);
    return true;
}

void TfrmPlayList::nAddFiles_LBClick()
{
    const std::vector<std::string> chosen = AskMediaFiles();
    if (!chosen.empty()) list_->AddFiles(chosen, -1);
}

void TfrmPlayList::nAddFolder_LBClick()
{
    std::string folder;
    if (!SelectFolder(UIStr[28], list_->LastFolder, folder) || folder.empty()) return;
    list_->LastFolder = folder;
    list_->AddFiles({folder}, -1);
}

void TfrmPlayList::nFileInfomation_LBClick()
{
    if (list_->Count() == 0) return;
    if (!OnFileInformation) {
        WriteLog("The file information window is not available.", false);
        return;
    }
    const int row = list_->FocusedRow();
    OnFileInformation(row >= 0 && row < list_->Count() ? list_->Entry(row) : list_->GetListItem(),
                      true);
}

void TfrmPlayList::nDelete_LBClick()
{
    if (list_->Count() == 0) return;
    std::vector<int> rows;
    for (const QModelIndex& i : lstMusic_->selectionModel()->selectedRows())
        rows.push_back(i.row());
    if (rows.empty() && lstMusic_->currentIndex().isValid())
        rows.push_back(lstMusic_->currentIndex().row());
    const int next = list_->DeleteRows(rows);
    if (next >= 0) {
        lstMusic_->clearSelection();
        lstMusic_->setCurrentIndex(listModel_->index(next));
    }
}

void TfrmPlayList::nRenameClick()
{
    if (list_->Count() == 0 || list_->FocusedRow() < 0) return;
    if (!frmRename_) {
        frmRename_ = new TfrmRename(this);
        ApplyLanguage(frmRename_);
        frmRename_->OnRename = [this](const std::string&, const std::string& to) {
            list_->RenameFocused(to);
        };
    }
    frmRename_->ShowFor(list_->Entry(list_->FocusedRow()));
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

// ---- the skinned frame

QWidget* TfrmPlayList::pbSlide() const
{
    return pbSlide_;
}

int TfrmPlayList::Dx() const
{
    const TSkinState* s = Skin();
    return s ? width() - s->bmpSkinPlayList.width() : 0;
}

int TfrmPlayList::Dy() const
{
    const TSkinState* s = Skin();
    return s ? height() - s->bmpSkinPlayList.height() : 0;
}

void TfrmPlayList::ApplySkin()
{
    const TSkinState* s = Skin();
    if (!s || s->bmpSkinPlayList.isNull()) return;
    const int faceWidth = s->bmpSkinPlayList.width(), faceHeight = s->bmpSkinPlayList.height();
    const TRect& r = s->PlayListFormRects[prRect];
    if (!skinned_) {
        skinned_ = true;
        const bool shown = isVisible();
        setWindowFlag(Qt::FramelessWindowHint, true);
        // The skin's own scroll thumb replaces the views' scroll bars.
        for (QAbstractScrollArea* view : {static_cast<QAbstractScrollArea*>(rtvRadio_),
                                          static_cast<QAbstractScrollArea*>(lstMusic_)}) {
            view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            view->setFrameShape(QFrame::NoFrame);
        }
        if (shown) show();
    }
    // The panel keeps the face's margins around it at any size.
    frameLayout_->setContentsMargins(r.Left, r.Top, faceWidth - r.Right, faceHeight - r.Bottom);
    if (s->PlayListFormCanZoom) {
        setMinimumSize(std::max(s->SkinFormMinWidth, faceWidth),
                       std::max(s->SkinFormMinHeight, faceHeight));
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(std::max(width(), minimumWidth()), std::max(height(), minimumHeight()));
    } else {
        setMinimumSize(faceWidth, faceHeight);
        setMaximumSize(faceWidth, faceHeight);
        resize(faceWidth, faceHeight);
    }
    frameLayout_->activate();
    lblResize_->resize(s->ZoomMove.Left, s->ZoomMove.Top);
    lblResize_->setVisible(s->SkinMoveResizeStyle == 0 && s->PlayListFormCanZoom);
    setMouseTracking(s->SkinMoveResizeStyle != 0 && s->PlayListFormCanZoom);
    const TRect& thumb = s->PlayListFormRects[prScrollMove];
    pbSlide_->resize(thumb.Width(), thumb.Height());
    pbSlide_->SetFace(AddFacePiece(*s, thumb));
    pbSlide_->setVisible(!thumb.IsEmpty());
    pbSlide_->raise();
    lblResize_->raise();

    // The skin's colours and fonts of the tree and the list.
    auto dress = [](QWidget* view, const TTreeSkin& t) {
        QPalette p = view->palette();
        p.setColor(QPalette::Base, ToQColor(t.Color));
        p.setColor(QPalette::Window, ToQColor(t.Color));
        // The branch arrows are drawn in the window-text colour.
        for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            p.setColor(role, ToQColor(t.FontColor));
        view->setPalette(p);
        QFont f = view->font();
        if (!t.FontName.empty()) f.setFamily(QString::fromStdString(t.FontName));
        if (t.FontSize > 0) f.setPointSize(t.FontSize);
        view->setFont(f);
    };
    dress(rtvRadio_, s->Tree);
    dress(lstMusic_, s->List);
    SetTreeColors(ToQColor(s->Tree.PlayingItemFontColor), ToQColor(s->Tree.SelectedItemBackColor),
                  ToQColor(s->Tree.SelectedItemFontColor));
    listModel_->PlayingFont = ToQColor(s->List.PlayingItemFontColor);
    listModel_->FoundFont = ToQColor(s->List.SelectedItemFontColor);
    listModel_->FoundBack = ToQColor(s->List.SelectedItemBackColor);

    // The tree's icons are the skin's; a skin without them keeps the ones shown.
    if (!s->TreeIcons.empty()) {
        std::vector<QIcon> icons;
        for (const QImage& icon : s->TreeIcons) icons.emplace_back(QPixmap::fromImage(icon));
        model_->SetIcons(std::move(icons));
    }

    regionSize_ = QSize();  // the region is built anew for the new face
    UpdateSkinLayout();
    PositionSlider();
    UpdateRegion();
    update();
}

void TfrmPlayList::UpdateSkinLayout()
{
    if (const TSkinState* s = Skin(); s && skinned_) {
        buttonPlaces_ = PlayListButtonPlaces(*s, Dx(), Dy());
        lblResize_->move(width() - lblResize_->width(), height() - lblResize_->height());
    }
}

void TfrmPlayList::PositionSlider()
{
    const TSkinState* s = Skin();
    if (!s || !skinned_) return;
    const TRect& track = s->PlayListFormRects[prScrollBarOrbit];
    pbSlide_->move(ScrollThumbLeft(width(), s->bmpSkinPlayList.width(), track, pbSlide_->width()),
                   pbSlide_->y() < track.Top ? track.Top : pbSlide_->y());
    if (lstMusic_->isVisibleTo(this))
        lstMusic_->ReportVertScroll();
    else
        ReportTreeScroll();
}

void TfrmPlayList::VertScroll(int, int maxPos, int curPos)
{
    const TSkinState* s = Skin();
    if (!s || !skinned_ || suppressScrollReport_) return;
    const TRect track = ScrollTrack(*s, Dx(), Dy());
    pbSlide_->move(pbSlide_->x(),
                   ScrollThumbTop(track.Top, track.Height(), pbSlide_->height(), maxPos, curPos));
}

QAbstractItemView* TfrmPlayList::ShownView() const
{
    if (lstMusic_->isVisibleTo(this)) return lstMusic_;
    return rtvRadio_;
}

void TfrmPlayList::ViewMeasures(const QAbstractItemView* view, int& max, int& clientHeight,
                                int& rowHeight) const
{
    clientHeight = view->viewport()->height();
    if (view == lstMusic_) {
        max = lstMusic_->ScrollMax();
        rowHeight = lstMusic_->ItemHeight();
        return;
    }
    const QScrollBar* bar = rtvRadio_->verticalScrollBar();
    const QModelIndex first = model_->index(0, 0);
    rowHeight = first.isValid() ? rtvRadio_->visualRect(first).height() : 0;
    if (rowHeight <= 0 && first.isValid()) rowHeight = rtvRadio_->sizeHintForRow(0);
    // Qt's maximum already leaves the last page visible; the page is added back for the
    // whole range.
    max = bar->maximum() + bar->pageStep() - 1;
}

void TfrmPlayList::ThumbTo(int top)
{
    const TSkinState* s = Skin();
    if (!s) return;
    const TRect track = ScrollTrack(*s, Dx(), Dy());
    QAbstractItemView* view = ShownView();
    int max = 0, clientHeight = 0, rowHeight = 0;
    ViewMeasures(view, max, clientHeight, rowHeight);
    const TThumbScroll target = ThumbScrollTarget(top, track.Top, track.Height(),
                                                  pbSlide_->height(), max, clientHeight, rowHeight);
    const int bottom = track.Top + track.Height() - pbSlide_->height();
    if (target.Kind == TThumbScroll::Stay) {
        pbSlide_->move(pbSlide_->x(), track.Top);
        return;
    }
    pbSlide_->move(pbSlide_->x(), std::clamp(top, track.Top, std::max(track.Top, bottom)));
    // The view's own report would fight the pointer while the thumb is placed.
    suppressScrollReport_ = true;
    QScrollBar* bar = view->verticalScrollBar();
    switch (target.Kind) {
        case TThumbScroll::ToTop:
            bar->setValue(bar->minimum());
            break;
        case TThumbScroll::ToBottom:
            bar->setValue(bar->maximum());
            break;
        default:
            bar->setValue(target.Position);
            break;
    }
    suppressScrollReport_ = false;
}

void TfrmPlayList::TrackClick(int y)
{
    const TSkinState* s = Skin();
    if (!s) return;
    pbSlide_->SetFace(AddFacePiece(*s, s->PlayListFormRects[prScrollMoveDown]));
    ThumbTo(TrackClickThumbTop(y, pbSlide_->height()));
    pbSlide_->SetFace(AddFacePiece(*s, s->PlayListFormRects[prScrollMove]));
}

void TfrmPlayList::ScrollLines(int lines)
{
    ShownView()->verticalScrollBar()->triggerAction(
        lines < 0 ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd);
}

void TfrmPlayList::PaintFrame(QPainter& painter, const TSkinState& s)
{
    const QImage& face = s.bmpSkinPlayList;
    const auto pieces = s.PlayListFormCanZoom ? ZoomFramePieces(s, Dx(), Dy())
                                              : FixedFramePieces(s, face.width(), face.height());
    for (const TFramePiece& piece : pieces) {
        if (piece.Tiled)
            TileDraw(painter, piece.Dest, face, piece.Source);
        else
            painter.drawImage(QPoint(piece.Dest.Left, piece.Dest.Top), face, ToQRect(piece.Source));
    }
    const int held = buttons_->Index();
    if (held >= 0 && !s.PlayListButtonDownFaces[held].IsEmpty()) {
        const TRect& at = buttonPlaces_[held];
        painter.drawImage(QPoint(at.Left, at.Top),
                          AddFacePiece(s, s.PlayListButtonDownFaces[held]));
    }
}

void TfrmPlayList::paintEvent(QPaintEvent* event)
{
    const TSkinState* s = Skin();
    if (!s || !skinned_) {
        QWidget::paintEvent(event);
        return;
    }
    QPainter painter(this);
    PaintFrame(painter, *s);
}

void TfrmPlayList::UpdateRegion()
{
    const TSkinState* s = Skin();
    if (!s || !skinned_ || size() == regionSize_) return;
    regionSize_ = size();
    if (!s->PlayListCropRegion) {
        clearMask();
        return;
    }
    // The region follows what the frame paints at this size.
    QImage canvas(size(), QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        PaintFrame(painter, *s);
    }
    if (auto region = PlayListFormRegion(*s, canvas, size())) setMask(*region);
}

void TfrmPlayList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!skinned_) return;
    UpdateSkinLayout();
    PositionSlider();
    UpdateRegion();
    update();
}

QRect TfrmPlayList::MainRect() const
{
    return mainWindow_ ? mainWindow_->frameGeometry() : QRect();
}

void TfrmPlayList::mousePressEvent(QMouseEvent* event)
{
    const TSkinState* s = Skin();
    if (!s || !skinned_ || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    pressGlobal_ = event->globalPosition().toPoint();
    pressGeometry_ = geometry();
    const TRect track = ScrollTrack(*s, Dx(), Dy());
    if (at.x() >= track.Left && at.x() <= track.Right && at.y() >= track.Top &&
        at.y() <= track.Bottom) {
        TrackClick(at.y());
        return;
    }
    if (buttons_->Press(buttonPlaces_, at.x(), at.y())) {
        drag_ = TDrag::Button;
        return;
    }
    if (s->PlayListFormCanZoom && s->SkinMoveResizeStyle != 0) {
        sizingHit_ = FrameHitTest(at.x(), at.y(), width(), height());
        if (sizingHit_ != TFrameHit::None) {
            drag_ = TDrag::Size;
            return;
        }
    }
    drag_ = TDrag::Move;
    touchedAtPress_ =
        mainWindow_ && TouchesMainWindow(WindowRect(MainRect()), WindowRect(frameGeometry()));
}

void TfrmPlayList::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const QPoint offset = event->globalPosition().toPoint() - pressGlobal_;
    const TSkinState* s = Skin();
    switch (drag_) {
        case TDrag::Button:
            buttons_->Move(at.x(), at.y());
            break;
        case TDrag::Move:
            MoveStep(pressGeometry_.topLeft() + offset);
            break;
        case TDrag::Size:
            if (s) {
                const TRect r = HoldMinSize(WindowRect(pressGeometry_), sizingHit_, offset.x(),
                                            offset.y(), minimumWidth(), minimumHeight());
                setGeometry(ToQRect(r));
            }
            break;
        default:
            // A sizeable frame shows where it can be taken for sizing.
            if (s && s->PlayListFormCanZoom && s->SkinMoveResizeStyle != 0)
                setCursor(SizingCursor(FrameHitTest(at.x(), at.y(), width(), height())));
            QWidget::mouseMoveEvent(event);
    }
}

void TfrmPlayList::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const TDrag was = drag_;
    drag_ = TDrag::None;
    if (was == TDrag::Button) {
        buttons_->Release(at.x(), at.y());
        return;
    }
    const TSkinState* s = Skin();
    // With the desktop's style of moving, the main window follows once the move is done.
    if (was == TDrag::Move && s && s->SkinMoveResizeStyle == 1 && s->SkinLockPlayListForm &&
        touchedAtPress_ && mainWindow_)
        mainWindow_->move(mainWindow_->pos() + (pos() - pressGeometry_.topLeft()));
    if (was == TDrag::None) QWidget::mouseReleaseEvent(event);
}

void TfrmPlayList::MoveStep(const QPoint& to)
{
    const TSkinState* s = Skin();
    const QRect main = MainRect();
    if (!s || !mainWindow_ || !mainWindow_->isVisible()) {
        move(to);
        return;
    }
    if (s->SkinLockPlayListForm) {
        // Locked: no snapping; a window that touches the main window takes it along.
        const bool touching = TouchesMainWindow(WindowRect(main), WindowRect(frameGeometry()));
        const QPoint step = to - pos();
        move(to);
        if (touching && s->SkinMoveResizeStyle != 1) mainWindow_->move(mainWindow_->pos() + step);
        return;
    }
    const TRect snapped =
        SnapPlayList(WindowRect(main), WindowRect(QRect(to, frameGeometry().size())));
    move(snapped.Left, snapped.Top);
}

bool TfrmPlayList::eventFilter(QObject* watched, QEvent* event)
{
    const TSkinState* s = Skin();
    if (!s || (watched != pbSlide_ && watched != lblResize_))
        return QWidget::eventFilter(watched, event);
    const auto* mouse = dynamic_cast<QMouseEvent*>(event);
    if (!mouse) return QWidget::eventFilter(watched, event);
    const QPoint global = mouse->globalPosition().toPoint();
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (mouse->button() != Qt::LeftButton) return false;
            pressGlobal_ = global;
            pressGeometry_ = geometry();
            if (watched == pbSlide_) {
                drag_ = TDrag::Thumb;
                thumbPressTop_ = pbSlide_->y();
                pbSlide_->SetFace(AddFacePiece(*s, s->PlayListFormRects[prScrollMoveDown]));
            } else {
                drag_ = TDrag::Grip;
            }
            return true;
        case QEvent::MouseMove:
            if (drag_ == TDrag::Thumb) {
                ThumbTo(thumbPressTop_ + global.y() - pressGlobal_.y());
            } else if (drag_ == TDrag::Grip) {
                const QPoint offset = global - pressGlobal_;
                resize(GripSize(pressGeometry_.width(), offset.x(), minimumWidth()),
                       GripSize(pressGeometry_.height(), offset.y(), minimumHeight()));
            }
            return drag_ == TDrag::Thumb || drag_ == TDrag::Grip;
        case QEvent::MouseButtonRelease:
            if (drag_ == TDrag::Thumb) {
                pbSlide_->SetFace(AddFacePiece(*s, s->PlayListFormRects[prScrollMove]));
                // The thumb settles where the view's scroll now puts it.
                PositionSlider();
            }
            drag_ = TDrag::None;
            return true;
        default:
            return false;
    }
}

TButtonContext TfrmPlayList::ButtonContext() const
{
    TButtonContext c;
    c.TreeShown = tree_->IsTreeVisible();
    const NodeHandle selected = tree_->Items().Selected();
    c.Station = tree_->IsStation(selected);
    c.Root = tree_->Items().Exists(selected) && tree_->Items().IsRoot(selected);
    c.ReadOnly = tree_->IsReadOnlyRoot(selected);
    c.Editable = tree_->IsEditable(selected);
    return c;
}

void TfrmPlayList::SkinButtonAction(int index)
{
    const TPlayListCommand command = SkinButtonCommand(index, ButtonContext());
    if (command != TPlayListCommand::Close && editor_->Busy()) return;
    RunCommand(command);
}

void TfrmPlayList::RunCommand(TPlayListCommand command)
{
    using C = TPlayListCommand;
    switch (command) {
        case C::AddRadio:
        case C::ModifyRadio:
            if (OnEditStation)
                OnEditStation(command == C::AddRadio);
            else
                WriteLog("The station editor is not available.", false);
            break;
        case C::AddFiles:
            nAddFiles_LBClick();
            break;
        case C::AddGroup:
            nAddGroupClick();
            break;
        case C::AddFolder:
            nAddFolder_LBClick();
            break;
        case C::ModifyGroup:
            nModifyGroupClick();
            break;
        case C::RenameEntry:
            nRenameClick();
            break;
        case C::Delete:
            editor_->nDelClick();
            break;
        case C::DeleteEntries:
            nDelete_LBClick();
            break;
        case C::Find:
            nFindClick();
            break;
        case C::SetChannel:
            nSetChannelClick();
            break;
        case C::FileInformation:
            nFileInfomation_LBClick();
            break;
        case C::Close:
            close();
            break;
        case C::StopRepeat:
        case C::None:
            break;
    }
}

void TfrmPlayList::keyPressEvent(QKeyEvent* event)
{
    // Keys the tree and the list leave go to the main window's key handling.
    if (mainWindow_ && !forwardingKey_) {
        forwardingKey_ = true;
        QCoreApplication::sendEvent(mainWindow_, event);
        forwardingKey_ = false;
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfrmPlayList::closeEvent(QCloseEvent* event)
{
    tree_->SaveTree();
    QWidget::closeEvent(event);
}

void TfrmPlayList::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The current entry and the playing station come into view.
    if (!tree_->IsTreeVisible() && list_->Count() > 0)
        lstMusic_->scrollTo(listModel_->index(list_->GetCurrentListIndex()),
                            QAbstractItemView::PositionAtCenter);
    else if (tree_->PlayingNode() != NoNode)
        rtvRadio_->scrollTo(model_->IndexOf(tree_->PlayingNode()),
                            QAbstractItemView::PositionAtCenter);
    PositionSlider();
}

// ---- the local play list for the main logic and the controller

void TPlayListLocalList::LoadMusicList(int index)
{
    if (window_) window_->List().LoadMusicList(index);
}

void TPlayListLocalList::SaveMusicList()
{
    if (window_) window_->List().SaveMusicList();
}

int TPlayListLocalList::GetCurrentListIndex() const
{
    return window_ ? window_->List().GetCurrentListIndex() : 0;
}

std::string TPlayListLocalList::GetListItem()
{
    return window_ ? window_->List().GetListItem() : std::string();
}

int TPlayListLocalList::ListCount()
{
    return window_ ? window_->List().Count() : 0;
}

void TPlayListLocalList::ClearList()
{
    if (window_) window_->List().ClearList();
}

int TPlayListLocalList::AddFiles(const std::vector<std::string>& files, int position)
{
    return window_ ? window_->List().AddFiles(files, position) : 0;
}

int TPlayListLocalList::SelectListItem(int index)
{
    return window_ ? window_->List().SelectListItem(index) : -1;
}

std::string TPlayListServices::StationInfoText(const TStationRecord& fields)
{
    return sorvel::StationInfoText(fields);
}

}  // namespace sorvel
