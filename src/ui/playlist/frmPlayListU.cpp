/*
 * Builds the playlist window, in which a station tree and a local music list share one panel and
 * SetTreeVisible shows one or the other. What the user does in the tree view is turned into node
 * handles and passed to tree_, while requests from the tree's model come back as signals that
 * expand, select or scroll the view; comparisons on the way back keep the two from echoing each
 * other. The constructor depends on its order: models before Wire, tree actions before the menus.
 * Steps to the next or previous item go to the tree first and to the list when the tree answers
 * -1. The small adapter at the end forwards list calls to the window, if there is one.
 */
#include "ui/playlist/frmPlayListU.h"

#include <QAction>
#include <QCoreApplication>
#include <QHeaderView>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "foundation/CommonUQt.h"
#include "ui/playlist/PlayListStationInfo.h"
#include "ui/playlist/PlayListViews.h"
#include "ui/playlist/RadioMenu.h"
#include "ui/playlist/StationTreeModel.h"

namespace sorvel {

namespace {

// Hot tracking: the row under the pointer is drawn in the colours of the selected one.
class HotTrackDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Only the painting changes: the selection model is untouched, so moving the pointer selects
    // nothing. The base call comes first because it fills in the state that is tested here.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->state & QStyle::State_MouseOver) option->state |= QStyle::State_Selected;
    }
};

// The scroll repeat of the held scroll buttons on a real timer.
class TQtRepeatTimer final : public IRepeatTimer {
public:
    // timer_ is both a member and a child of the owner. That works because the form destroys this
    // object with its own members, before the QWidget base deletes the remaining children, and a
    // destroyed QTimer leaves its parent's child list.
    TQtRepeatTimer(QObject* owner, std::function<void()> tick) : timer_(owner)
    {
        // One Start gives one tick. The repeat goes on only if Start is called again, so each step
        // can have its own interval.
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, owner, std::move(tick));
    }
    void Start(int intervalMs) override { timer_.start(intervalMs); }
    void Stop() override { timer_.stop(); }

private:
    QTimer timer_;
};

}  // namespace

TfrmPlayList::TfrmPlayList() : TfrmPlayList(std::make_unique<TPlayListTree>()) {}

// The editor is built on *tree_, so tree_ must be initialised first; C++ follows the order in
// which the class declares its members, not the order of this list.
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
    // The view does not take ownership of a delegate; the parent passed here is what frees it.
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
    // This hook runs the event loop from within the editor's work, so clicks and keys can arrive
    // in the middle of it. The Busy tests in the handlers exist for such moments.
    editor_->ProcessMessages = [] { QCoreApplication::processEvents(); };
    // The recently-played list goes to disk within a second of changing, at most once a second.
    recentSave_ = new QTimer(this);
    recentSave_->setSingleShot(true);
    connect(recentSave_, &QTimer::timeout, this, [this] { tree_->SaveRecent(); });
    tree_->OnRecentChanged = [this] {
        // A running timer is not started again. Changes at 0, 400 and 900 ms give one save at 1000
        // ms, whereas a restart at each change would put the save off for as long as changes keep
        // coming.
        if (!recentSave_->isActive()) recentSave_->start(1000);
    };

    auto* listView = new TMusicListView(this);
    listView->OnMoveRows = [this](std::vector<int> rows, int to) {
        list_->MoveRows(std::move(rows), to);
        // After the move the selected row numbers would stand for other entries.
        lstMusic_->clearSelection();
    };
    listView->OnDropData = [this, listView](TDroppedData d) { DropOnView(*listView, d); };
    lstMusic_ = listView;
    lstMusic_->setObjectName("lstMusic");
    lstMusic_->OnVertScroll = [this](int mn, int mx, int pos) {
        // Both views report to the same VertScroll, so the hidden one must stay silent or it would
        // move the slider of the one shown.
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
    // Setting the current index comes back through currentChanged as SetFocusedRow. Qt emits
    // nothing when the index is already current, so the round trip ends there.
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
    // A hidden widget takes no room in a layout, so whichever of the two views is shown fills the
    // panel.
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
    // The timer and the buttons need each other. The buttons take the timer by reference, so it is
    // made first, and the tick reads buttons_ only when it fires, by which time the next line has
    // set it.
    repeatTimer_ = std::make_unique<TQtRepeatTimer>(this, [this] { buttons_->Tick(); });
    buttons_ = std::make_unique<TPlayListButtons>(*repeatTimer_);
    buttons_->OnFaceChanged = [this] { update(); };
    buttons_->OnScroll = [this](int lines) { ScrollLines(lines); };
    buttons_->OnRelease = [this](int index) { SkinButtonAction(index); };
    // Wire connects to the tree's selection model, which exists only after setModel above.
    Wire();
    AddTreeAction("nPlay", {Qt::Key_Return, Qt::Key_Enter}, &TfrmPlayList::nPlayClick);
    // Both on Ctrl+O: only the one offered for the selected node is active.
    nAddFavorite_ = AddTreeAction("nAddFavorite", {QKeySequence(Qt::CTRL | Qt::Key_O)},
                                  &TfrmPlayList::nAddFavoriteClick);
    nDelFavorite_ = AddTreeAction("nDelFavorite", {QKeySequence(Qt::CTRL | Qt::Key_O)},
                                  &TfrmPlayList::nDelFavoriteClick);
    AddTreeAction("nProgramList", {QKeySequence(Qt::CTRL | Qt::Key_L)},
                  &TfrmPlayList::nProgramListClick);
    // Hides one of the two favorites actions at once, so that their common key is not ambiguous
    // before the first selection.
    UpdateFavoriteActions();
    BuildTreeMenu();
    BuildListMenu();
    tree_->MigrateTreeFile();
}

// The views are child widgets, deleted by the QWidget base after the members are gone. Without the
// detaching they would outlive the tree, the list and the models they show.
TfrmPlayList::~TfrmPlayList()
{
    // Detach the views while the tree and list are alive: nothing they emit may reach them.
    rtvRadio_->setModel(nullptr);
    lstMusic_->setModel(nullptr);
    list_->OnChange = nullptr;
    list_->OnFocusRow = nullptr;
    tree_->OnRecentChanged = nullptr;
}

// Connects both directions between the tree view and tree_. View signals are translated to node
// handles with HandleOf; the model's requests are applied to the view only where they would change
// something.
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
                // The selection has to be stored first, since the refresh that follows reads the
                // selected node back from the tree.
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
        // Called here as well because no currentChanged comes when the requested row is already
        // the current one, and the favorites pair would then not be refreshed.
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
    // Opening or closing a group can change the range while the value stays the same, so both
    // signals are needed.
    connect(rtvRadio_->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            &TfrmPlayList::ReportTreeScroll);
    connect(rtvRadio_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &TfrmPlayList::ReportTreeScroll);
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

// A tree that loads nothing is disabled, so it takes neither clicks nor keys until a later reload
// finds entries. The count is also the return value.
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
    // An empty list has no row to scroll to, so the scroll is left out.
    if (!visible && list_->Count() > 0)
        lstMusic_->scrollTo(listModel_->index(list_->GetCurrentListIndex()),
                            QAbstractItemView::PositionAtCenter);
    PositionSlider();  // the thumb follows the view now shown
}

int TfrmPlayList::PlayNext(int currentId)
{
    const int answer = tree_->PlayNext(currentId);
    // An answer of -1 passes the step on to the local list. The caller still receives the -1 and
    // can tell that the tree did not handle it.
    if (answer == -1) list_->StepListItem(1);
    return answer;
}

int TfrmPlayList::PlayPrevious()
{
    const int answer = tree_->PlayPrevious();
    // The argument names a direction and is not a distance: PlayNext passes 1, this method passes
    // 2.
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

// Fills the menu only when needed. It is kept if it is the one filled last, still has entries, and
// the generation did not move during the call: 7 before and 7 after keeps it, 7 and then 8 fills
// it again. A kept menu also keeps the handler from its last filling, so onClick has no effect on
// that path.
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
    // The inactive group is set too, so the selected row keeps its colours when another window has
    // the focus.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Highlight, selectedBack);
        p.setColor(group, QPalette::HighlightedText, selectedFont);
    }
    rtvRadio_->setPalette(p);
    lstMusic_->setPalette(p);
    listModel_->PlayingFont = playingFont;
    listModel_->FoundFont = selectedFont;
    listModel_->FoundBack = selectedBack;
    // The found node is drawn in the colours of a selected row. SetFoundNode takes the lookup and
    // the colours together, so the lookup is handed over again with each change of colours.
    model_->SetFoundNode([this] { return editor_->FoundNode(); }, selectedFont, selectedBack);
}

void TfrmPlayList::closeEvent(QCloseEvent* event)
{
    tree_->SaveTree();
    QWidget::closeEvent(event);
}

// The second branch also runs when the list is the view in use but has no entries.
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
    // Comes after the scrolling, so that the thumb is placed by the final position.
    PositionSlider();
}

// ---- the local play list for the main logic and the controller

void TPlayListLocalList::LoadMusicList(int index)
{
    // window_ may be null. Each method of this adapter then does nothing or returns a neutral
    // value, so callers need no test of their own.
    if (window_) window_->List().LoadMusicList(index);
}

void TPlayListLocalList::SaveMusicList()
{
    if (window_) window_->List().SaveMusicList();
}

int TPlayListLocalList::GetCurrentListIndex() const
{
    // Without a window the answer is 0, which looks the same as the first entry; ListCount tells
    // the two apart.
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
    // Here -1 is the answer without a window, because 0 could be taken for a row.
    return window_ ? window_->List().SelectListItem(index) : -1;
}

std::string TPlayListServices::StationInfoText(const TStationRecord& fields)
{
    // The namespace has to be written out: inside the class the bare name finds this method
    // itself, and the call would recurse without end.
    return sorvel::StationInfoText(fields);
}

}  // namespace sorvel
