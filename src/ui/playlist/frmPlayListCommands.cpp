// The playlist window's commands: those of the tree and of the local list, and what the skin's
// buttons run.
#include "ui/playlist/frmPlayListU.h"

#include <QFileDialog>
#include <QListView>
#include <QTreeView>

#include "foundation/CommonUQt.h"
#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "foundation/LanguageUQt.h"
#include "foundation/LogU.h"
#include "ui/channels/Channels.h"
#include "ui/playlist/PlayListViews.h"

namespace sorvel {

// ---- tree commands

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

// Nothing opens when the selected node has no program list address, or when no opener has been
// set.
void TfrmPlayList::nProgramListClick()
{
    const std::string url = tree_->GetProgramListUrl(tree_->Items().Selected());
    if (!url.empty() && openUrl_) openUrl_(url);
}

// Hands a new selection to whatever is showing it. A station goes to the set channel dialog, the
// tool menu and the OnStationSelected callback; any other editable node goes only to the group
// dialog. The dialogs are created on first use, so a null pointer here means never opened, and one
// that exists but is hidden is left alone.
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

// Creates the dialog on the first call and returns the same one afterwards. The window is its Qt
// parent and so deletes it, which also keeps the captured this valid for as long as OnOk can be
// called.
TfrmGroup& TfrmPlayList::GroupDialog()
{
    if (!frmGroup_) {
        frmGroup_ = new TfrmGroup(this);
        ApplyLanguage(frmGroup_);
        frmGroup_->OnOk = [this](char mode, const std::string& caption) {
            // A mode of 'M' renames the selected group; any other letter adds a new one.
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
    // A tree with rows may still have nothing selected, so the node is checked before its caption
    // is read.
    if (tree_->Items().Count() == 0 || !tree_->Items().Exists(s)) return;
    GroupDialog().ShowFor('M', tree_->Items().Caption(s));
}

// Call this before the set channel dialog is first opened. The dialog is given a copy of userIni_
// when it is created, so a later binding of that one does not reach it, while refreshLabels_ and
// groupChannels_ are looked up through the window at each call and may be replaced at any time.
void TfrmPlayList::SetChannelBinding(std::function<std::string()> userIni,
                                     std::function<void()> refreshLabels,
                                     std::function<std::vector<std::string>()> groupChannels)
{
    userIni_ = std::move(userIni);
    refreshLabels_ = std::move(refreshLabels);
    groupChannels_ = std::move(groupChannels);
}

void TfrmPlayList::nSetChannelClick()
{
    if (tree_->Items().Count() == 0) return;
    if (!frmSetChannel_) {
        // Unset callbacks have fallbacks: the global user ini name, no label refresh and an empty
        // channel list.
        frmSetChannel_ = new TfrmSetChannel(
            this, userIni_ ? userIni_ : [] { return GetUserIniFileName(); },
            [this] {
                if (refreshLabels_) refreshLabels_();
            },
            [this] { return groupChannels_ ? groupChannels_() : std::vector<std::string>(); });
        ApplyLanguage(frmSetChannel_);
    }
    const NodeHandle s = tree_->Items().Selected();
    // With a group or nothing selected the dialog opens with an empty text instead of a station's
    // channel text.
    frmSetChannel_->ShowFor(
        tree_->IsStation(s) ? ChannelText(tree_->IdOf(s), tree_->Items().Caption(s)) : "");
}

// The view shown at the moment of the search decides where it runs, so one find dialog serves both
// the tree and the list.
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
        // Either view may have been searched while the dialog was open, so closing it resets both.
        frmFind_->OnClose = [this] {
            editor_->ResetFind();
            list_->ResetFind();
        };
    }
    frmFind_->ShowFind();
}

// Repeats the dialog's current request without showing it. Until the dialog has been created, or
// while its text is empty, there is nothing to repeat. A miss is reported here, whereas a search
// started in the dialog gets the result back through OnFind.
void TfrmPlayList::nFindNextClick()
{
    if (!frmFind_) return;
    const TFindRequest r = frmFind_->Request();
    if (r.Text.empty()) return;
    if (!tree_->IsTreeVisible()) lstMusic_->clearSelection();
    if (!RunFind(r)) ShowInfo(NotFoundText(r.Text), this);
}

// ---- list commands

void TfrmPlayList::nPlay_LBClick()
{
    if (list_->Count() == 0) return;
    list_->StepListItem(0);
    if (playListItem_) playListItem_();
}

// Returns an empty vector when the user cancels, which both callers take as leaving the list
// untouched.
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
    // The row -1 names no particular place; a drop that misses every row passes the same value.
    if (!chosen.empty()) list_->AddFiles(chosen, -1);
}

void TfrmPlayList::nAddFolder_LBClick()
{
    std::string folder;
    // The remembered folder changes only after a real choice, so a cancelled dialog keeps the old
    // starting point.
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
    // Without a valid focused row the list's own current entry is described instead.
    OnFileInformation(row >= 0 && row < list_->Count() ? list_->Entry(row) : list_->GetListItem(),
                      true);
}

void TfrmPlayList::nDelete_LBClick()
{
    if (list_->Count() == 0) return;
    std::vector<int> rows;
    for (const QModelIndex& i : lstMusic_->selectionModel()->selectedRows())
        rows.push_back(i.row());
    // With nothing selected the current row is deleted, so the command also works when only the
    // focus is on a row.
    if (rows.empty() && lstMusic_->currentIndex().isValid())
        rows.push_back(lstMusic_->currentIndex().row());
    // The result is the row to make current afterwards, negative for none. It is turned into an
    // index only after the deletion, so it counts rows in the shortened list.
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
        // The old name is not needed, because RenameFocused works on the list's focused row.
        frmRename_->OnRename = [this](const std::string&, const std::string& to) {
            list_->RenameFocused(to);
        };
    }
    frmRename_->ShowFor(list_->Entry(list_->FocusedRow()));
}

// ---- the skin's buttons

TButtonContext TfrmPlayList::ButtonContext() const
{
    TButtonContext c;
    c.TreeShown = tree_->IsTreeVisible();
    const NodeHandle selected = tree_->Items().Selected();
    c.Station = tree_->IsStation(selected);
    // IsRoot is asked only about a node that exists; the order of the two tests matters when
    // nothing is selected.
    c.Root = tree_->Items().Exists(selected) && tree_->Items().IsRoot(selected);
    c.ReadOnly = tree_->IsReadOnlyRoot(selected);
    c.Editable = tree_->IsEditable(selected);
    return c;
}

// The same button can mean different commands for the tree and the list or for different nodes, so
// the context is gathered anew at each press. While a merge runs, Close alone gets through.
void TfrmPlayList::SkinButtonAction(int index)
{
    const TPlayListCommand command = SkinButtonCommand(index, ButtonContext());
    if (command != TPlayListCommand::Close && editor_->Busy()) return;
    RunCommand(command);
}

// Does not look at Busy itself, so a caller that may run during a merge must test it first, as
// SkinButtonAction does.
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
        // Neither command has any work to do in this window.
        case C::StopRepeat:
        case C::None:
            break;
    }
}

}  // namespace sorvel
