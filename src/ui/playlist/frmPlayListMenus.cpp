// The playlist window's pop-up menus: the tree's and the list's, with the keys their commands
// answer to, enabled by what the selected node allows.
#include "ui/playlist/frmPlayListU.h"

#include <QAction>
#include <QMenu>
#include <QTreeView>

namespace sorvel {

// Makes an action without text on the tree itself. BuildTreeMenu later finds it by its object
// name, gives it a text and puts it into the menu, so the name here and the name there must match.
// The click method is connected directly, without the Busy test and the menu refresh that
// AddAction wraps around its commands.
QAction* TfrmPlayList::AddTreeAction(const char* name, const QList<QKeySequence>& keys,
                                     void (TfrmPlayList::*click)())
{
    auto* action = new QAction(rtvRadio_);
    action->setObjectName(name);
    action->setShortcuts(keys);
    // The keys work only while the tree has the focus. The music list can therefore use Return,
    // Ctrl+F or F3 for commands of its own without the two becoming ambiguous.
    action->setShortcutContext(Qt::WidgetShortcut);
    rtvRadio_->addAction(action);
    connect(action, &QAction::triggered, this, click);
    return action;
}

void TfrmPlayList::UpdateFavoriteActions()
{
    const NodeHandle selected = tree_->Items().Selected();
    // The test against NoNode keeps an empty selection from counting as a favorite, even if both
    // root lookups should give the same answer.
    const bool inFavorites =
        tree_->GetRootOf(selected) == tree_->FindRoot(TPlayListTree::FavoritesGroupId) &&
        selected != NoNode;
    // Exactly one of the pair is visible. Qt does not trigger a hidden action by its shortcut,
    // which is what lets both carry the same key.
    nAddFavorite_->setVisible(!inFavorites);
    nDelFavorite_->setVisible(inFavorites);
    nDelFavorite_->setEnabled(tree_->IsEditable(selected));
}

// The owner decides where the keys are heard, the menu only where the entry is shown. The action
// is a child of the owner, so findChild on the tree also finds entries that stand in a sub-menu.
// An empty key list gives an entry reachable from the menu alone.
QAction* TfrmPlayList::AddAction(QWidget* owner, QMenu* menu, const char* name, const char* text,
                                 const QList<QKeySequence>& keys, std::function<void()> click)
{
    auto* action = new QAction(text, owner);
    action->setObjectName(name);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WidgetShortcut);
    owner->addAction(action);
    menu->addAction(action);
    // Menu clicks and keys both arrive here, so the Busy test and the refresh hold for either way
    // in.
    connect(action, &QAction::triggered, this, [this, click] {
        // While a merge runs only Esc is heard.
        if (editor_->Busy()) return;
        click();
        pmTreeMenuPopup();  // the keys follow what the command changed (a paste now possible)
    });
    return action;
}

// Needs the four actions that AddTreeAction made in the constructor. Entries appear in the order
// they are added, and BuildToolMenu must come after nAddGroup, which it looks up to place its own
// entries.
void TfrmPlayList::BuildTreeMenu()
{
    pmTreeMenu_ = new QMenu(this);
    pmTreeMenu_->setObjectName("pmTreeMenu");
    const auto existing = [this](const char* name, const char* text) {
        // The result is used at once, so an action of this name must already exist as a child of
        // the tree.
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
    // The click handlers keep a reference to the editor object, not to editor_, so that object
    // must not be replaced while these actions live.
    TTreeEditor& e = *editor_;
    // Ties an action to one bool of the menu state; pmTreeMenuPopup copies that bool to the
    // action's enabled flag. An action without a rule, such as nCopy, is left enabled whatever
    // node is selected.
    const auto rule = [this](QAction* a, bool M::*when) { menuRules_.emplace_back(a, when); };
    rule(AddAction(rtvRadio_, pmTreeMenu_, "nCut", "Cu&t", {QKeySequence::Cut},
                   [&e] { e.nCutClick(); }),
         &M::Cut);
    AddAction(rtvRadio_, pmTreeMenu_, "nCopy", "&Copy", {QKeySequence::Copy},
              [&e] { e.nCopyClick(); });
    rule(AddAction(rtvRadio_, pmTreeMenu_, "nPaste", "&Paste", {QKeySequence::Paste},
                   [&e] { e.nPasteClick(); }),
         &M::Paste);
    // Deleting follows the same flag as cutting: a node that may not be cut may not be deleted
    // either.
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
    // Qt flips the mark of a checkable action by itself when it is triggered. The real state is
    // clickMode_, and pmTreeMenuPopup sets the mark from it again.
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
    // Made by hand because the Busy test in AddAction would swallow the key. It has no text and
    // stands in no menu.
    esc->setShortcut(Qt::Key_Escape);
    esc->setShortcutContext(Qt::WidgetShortcut);
    rtvRadio_->addAction(esc);
    connect(esc, &QAction::triggered, this, [this] { editor_->Abort(); });

    connect(pmTreeMenu_, &QMenu::aboutToShow, this, &TfrmPlayList::pmTreeMenuPopup);
    connect(rtvRadio_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        pmTreeMenuPopup();
        // The position of a context menu request on a scroll area is in viewport coordinates, so
        // the viewport and not the tree has to map it.
        pmTreeMenu_->popup(rtvRadio_->viewport()->mapToGlobal(at));
    });
    // Sets the enabled flags once now, since the keys can be used before the menu has ever been
    // opened.
    pmTreeMenuPopup();
}

// The station tools' entries: the editor beside the group commands, the rest in a sub-menu.
void TfrmPlayList::BuildToolMenu()
{
    using M = TTreeMenuState;
    using C = TStationToolCommand;
    // toolMenu_ is read when the command runs, not when the menu is built, so it may be set later.
    // While it is null the command does nothing.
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
    // removeAction took the two out of the menu only; they still belong to the tree and keep their
    // keys. Each is inserted right before nAddGroup, so the order becomes Add Radio, Modify Radio,
    // Add Group.
    pmTreeMenu_->insertAction(groupAdd, addRadio);
    pmTreeMenu_->insertAction(groupAdd, editRadio);
    rule(addRadio, &M::AddRadio);
    rule(editRadio, &M::EditRadio);
    QMenu* tools = pmTreeMenu_->addMenu("&Tools");
    tools->setObjectName("nDataTool1");
    rule(AddAction(rtvRadio_, tools, "nTestRadio", "&Test Radio...",
                   {QKeySequence(Qt::CTRL | Qt::Key_T)}, tool(C::TestRadio)),
         &M::TestRadio);
    // Shares the flag of the station test, so both are enabled and greyed together.
    rule(AddAction(rtvRadio_, tools, "nTreeGenerator", "Tree &Generator...", {},
                   tool(C::TreeGenerator)),
         &M::TestRadio);
    tools->addSeparator();
    rule(AddAction(rtvRadio_, tools, "nImportData", "&Import Data...", {}, tool(C::ImportData)),
         &M::AddRadio);
    rule(AddAction(rtvRadio_, tools, "nExportData", "&Export Data...", {}, tool(C::ExportData)),
         &M::AddRadio);
    // Has no rule, unlike the export above, so it does not depend on the selected node.
    AddAction(rtvRadio_, tools, "nExportAllData", "Export &All Data...", {},
              tool(C::ExportAllData));
}

void TfrmPlayList::InOneUpdate(const std::function<void()>& change)
{
    // Many groups open or close at once: the tree is drawn once, afterwards.
    rtvRadio_->setUpdatesEnabled(false);
    change();
    // Turning updates on again schedules the repaint, so no explicit update is needed.
    rtvRadio_->setUpdatesEnabled(true);
}

// Brings the enabled flags, the click mode mark and the favorites pair in line with the present
// state. It runs before the menu opens, after each AddAction command and on a change of the
// current node, because a disabled action's keys are dead too: with Paste false, nPaste is greyed
// and its key does nothing. It only sets flags, so running it twice in a row does no harm.
void TfrmPlayList::pmTreeMenuPopup()
{
    const TTreeMenuState state = editor_->MenuState();
    for (auto& [action, when] : menuRules_) action->setEnabled(state.*when);
    if (auto* click = rtvRadio_->findChild<QAction*>("nClickMode")) click->setChecked(clickMode_);
    UpdateFavoriteActions();
}

// The list's commands add no entries to menuRules_, so they stay enabled whatever is selected.
// Several keys also exist in the tree's menu with another meaning: Ctrl+A selects all rows here
// but adds a station there, and the focus decides which one runs.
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
    // The selection model exists only once the view has its model, and setting another model would
    // replace it and lose this connection.
    connect(lstMusic_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // When no entry is current the index is invalid and its row is -1, which is passed
                // on as it is; only the information window below needs a valid entry.
                list_->SetFocusedRow(current.row());
                // A shown file information window follows the focused entry.
                if (OnFileInformation && current.isValid())
                    OnFileInformation(list_->Entry(current.row()), false);
            });
    connect(lstMusic_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A right click on another row makes that row the one the commands act on.
        const QModelIndex i = lstMusic_->indexAt(at);
        // When the row is already current, or the click lands beside the rows, the selection is
        // left alone, so several selected rows survive the right click.
        if (i.isValid() && i != lstMusic_->currentIndex()) {
            lstMusic_->clearSelection();
            lstMusic_->setCurrentIndex(i);
        }
        pmListMenu_->popup(lstMusic_->viewport()->mapToGlobal(at));
    });
}

}  // namespace sorvel
