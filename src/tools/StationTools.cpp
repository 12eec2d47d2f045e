/*
 * Opens the station tools from the playlist window and links them to its tree. The editor, test
 * and generator windows are created on first use and then reused, while an import or export gets a
 * window that lives for that one call. RunToolCommand leads menu commands to the handlers, which
 * start from the selected node; in the other direction, StationSelected makes an open editor
 * follow the tree, and the tree editor asks CanDeleteNode through ToolsAgree. The update service
 * hands its work to the threads manager and asks the user for a source.
 */
#include "tools/StationTools.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTreeView>

#include "foundation/Funs.h"
#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "foundation/LanguageUQt.h"
#include "network/ThreadsManagerU.h"
#include "network/UpdateThreadUnit.h"
#include "tools/frmDataU.h"
#include "tools/frmEditorU.h"
#include "tools/frmTestU.h"
#include "tools/frmTreeGeneratorU.h"
#include "tools/frmUpdateDataU.h"
#include "ui/playlist/frmPlayListU.h"

namespace sorvel {

TStationToolsHost::TStationToolsHost(TfrmPlayList& list, TEngineFactoryMaker engines,
                                     IDispatcher& dispatcher)
    : list_(&list), engines_(std::move(engines)), dispatcher_(dispatcher)
{
    // The import and export handlers get their file name here. A cancelled dialog gives an empty
    // string, which both take as the end of the command. Only saving uses the proposed name.
    AskFileName = [this](bool save, const std::string& title, const std::string& proposed) {
        const QString caption = QString::fromStdString(title);
        const QString file =
            save ? QFileDialog::getSaveFileName(list_, caption, QString::fromStdString(proposed),
                                                TfrmData::FileFilter())
                 : QFileDialog::getOpenFileName(list_, caption, QString(), TfrmData::FileFilter());
        return file.toStdString();
    };
    list.Editor().ToolsAgree = [this](NodeHandle node) { return CanDeleteNode(node); };
}

TStationToolsHost::~TStationToolsHost()
{
    // The hook holds a pointer to this object, so it must be removed before the object goes, or
    // the next deletion in the tree would call into freed memory.
    if (list_) list_->Editor().ToolsAgree = nullptr;
}

TfrmTest* TStationToolsHost::frmTest() const
{
    return frmTest_;
}
TfrmTreeGenerator* TStationToolsHost::frmTreeGenerator() const
{
    return frmTreeGenerator_;
}
TfrmEditor* TStationToolsHost::frmEditor() const
{
    return frmEditor_;
}

// Stops the test, the generator and a running import or export; the editor's address check is not
// touched.
void TStationToolsHost::StopTools()
{
    if (frmTest_) frmTest_->btnStopClick();
    if (frmTreeGenerator_) frmTreeGenerator_->Cancel();
    if (frmData_) frmData_->Cancel();
}

// Each visible tool can veto the deletion. A window that exists but is hidden is not asked.
bool TStationToolsHost::CanDeleteNode(NodeHandle node) const
{
    if (frmData_ && frmData_->isVisible() && !frmData_->CanDeleteNode(node)) return false;
    if (frmTest_ && frmTest_->isVisible() && !frmTest_->CanDeleteNode(node)) return false;
    if (frmTreeGenerator_ && frmTreeGenerator_->isVisible() &&
        !frmTreeGenerator_->CanDeleteNode(node))
        return false;
    return true;
}

void TStationToolsHost::RunToolCommand(TStationToolCommand command)
{
    // This check covers the handlers below, which use list_ without testing it.
    if (!list_) return;
    switch (command) {
        case TStationToolCommand::AddRadio:
            nAddRadioClick(false);
            break;
        case TStationToolCommand::EditRadio:
            nAddRadioClick(true);
            break;
        case TStationToolCommand::TestRadio:
            nTestRadioClick();
            break;
        case TStationToolCommand::TreeGenerator:
            nTreeGeneratorClick();
            break;
        case TStationToolCommand::ImportData:
            nImportDataClick();
            break;
        case TStationToolCommand::ExportData:
            nExportDataClick(false);
            break;
        case TStationToolCommand::ExportAllData:
            nExportDataClick(true);
            break;
    }
}

// Lets an open editor show the station just selected, including one it has added itself. A hidden
// editor, or one that cannot close because it is busy, keeps its record.
void TStationToolsHost::StationSelected(int id)
{
    if (!frmEditor_ || !frmEditor_->isVisible() || !frmEditor_->CanClose()) return;
    // The base number itself still counts as a system station; user stations start one above it.
    if (id <= UserStationIdBase)
        frmEditor_->ShowSystemStation(id);
    else
        frmEditor_->EditUserStation(id);
}

// Returns true only when the editor is on screen with a record or an empty form, which
// NewStationFromLink relies on.
bool TStationToolsHost::nAddRadioClick(bool edit)
{
    TTreeCore& t = list_->Tree().Items();
    if (t.Count() == 0) return false;
    if (!frmEditor_) {
        frmEditor_ = new TfrmEditor(list_->Editor(), engines_, dispatcher_, list_);
    } else if (!frmEditor_->CanClose()) {
        return false;  // busy checking a station
    }
    const NodeHandle s = t.Selected();
    const bool station = list_->Tree().IsStation(s);
    // A selected group gives id 0, so a new station has no place to be inserted at and can only be
    // appended.
    const int id = station ? GetNodeID(t, s) : 0;
    if (!edit) {
        frmEditor_->NewStation(id);
    } else {
        if (!station) return false;
        if (id <= UserStationIdBase)
            frmEditor_->ShowSystemStation(id);
        else
            frmEditor_->EditUserStation(id);
    }
    frmEditor_->show();
    frmEditor_->raise();
    frmEditor_->activateWindow();
    if (!edit) frmEditor_->edtStationName()->setFocus();
    return true;
}

void TStationToolsHost::NewStationFromLink(const std::string& title, const std::string& url)
{
    // Must come first: it creates the editor and clears the form, which would wipe a title and
    // address set earlier. On false the editor may not exist.
    if (!nAddRadioClick(false)) return;
    frmEditor_->edtStationName()->setText(QString::fromStdString(title));
    frmEditor_->cbbStreamUrl()->setEditText(QString::fromStdString(url));
}

void TStationToolsHost::nTestRadioClick()
{
    TPlayListTree& tree = list_->Tree();
    const NodeHandle s = tree.Items().Selected();
    if (!tree.Items().Exists(s)) return;
    // Loading comes before the count, so that a group not yet loaded is not mistaken for an empty
    // one.
    tree.EnsureGroupLoaded(s);
    if (tree.Items().ChildCount(s) == 0) return;
    if (!frmTest_)
        frmTest_ =
            new TfrmTest(tree, list_->Editor(), engines_, dispatcher_, GetUserIniFileName(), list_);
    // An open test window keeps the group it was started with; choosing the command again does not
    // restart it.
    if (frmTest_->isVisible()) return;
    frmTest_->ShowFor(s);
}

// Needs no selected node, unlike the other tools.
void TStationToolsHost::nTreeGeneratorClick()
{
    if (!frmTreeGenerator_) frmTreeGenerator_ = new TfrmTreeGenerator(list_->Tree(), list_);
    frmTreeGenerator_->show();
    frmTreeGenerator_->raise();
    frmTreeGenerator_->activateWindow();
}

void TStationToolsHost::nImportDataClick()
{
    TPlayListTree& tree = list_->Tree();
    const NodeHandle s = tree.Items().Selected();
    // While frmData_ is set, a second import or export is refused.
    if (!tree.Items().Exists(s) || frmData_) return;
    const std::string file = AskFileName(false, WindowText("frmData", "dlgOpen", "Open File"), "");
    if (file.empty()) return;
    // Ownership stays with this function although the playlist is the parent: the window is
    // destroyed on return, after the closing message has been answered.
    auto data = std::make_unique<TfrmData>(tree, GetUserDataFileName(), list_);
    frmData_ = data.get();
    data->setWindowTitle(QString::fromStdString(file + " - " + UIStr[58]));
    // The tree is saved before the import changes it, and the groups are loaded so that the import
    // works on the complete tree.
    tree.SaveTree();
    tree.LoadAllGroups();
    data->show();
    if (data->ImportData(file, s)) {
        tree.SaveTree();
        // The node was chosen before the import ran, so it is looked up again before its group is
        // saved.
        if (tree.Items().Exists(s)) tree.SaveGroupOfNode(s);
        ShowInfo(UIStr[61], data.get());
    } else {
        tree.SaveTree();  // what was imported before an error stays
    }
}

void TStationToolsHost::nExportDataClick(bool all)
{
    TPlayListTree& tree = list_->Tree();
    const NodeHandle s = tree.Items().Selected();
    if (!tree.Items().Exists(s) || frmData_) return;
    const std::string proposed =
        all ? "data.txt" : StripInvalidFileChars(tree.Items().Caption(s)) + ".txt";
    const std::string file =
        AskFileName(true, WindowText("frmData", "dlgSave", "Save File"), proposed);
    if (file.empty()) return;
    auto data = std::make_unique<TfrmData>(tree, GetUserDataFileName(), list_);
    frmData_ = data.get();
    // A full export needs the stations of each group in memory, a single one just those of the
    // selected group. This must happen before the export reads the tree.
    if (all)
        tree.LoadAllGroups();
    else
        tree.EnsureGroupLoaded(s);
    data->setWindowTitle(QString::fromStdString(file + " - " + UIStr[57]));
    data->show();
    const bool ok = all ? data->ExportAllData(file, s) : data->ExportGroup(file, s);
    // The closing message appears only after success.
    if (ok) ShowInfo(UIStr[61], data.get());
}

void TUpdateService::StartDataJob()
{
    // Without a threads manager the request is dropped silently; StartJob below does the same.
    if (TThreadsManager* jobs = ThreadsManager()) jobs->StartJob(umData, true);
}

// No value means the user declined the dialog, which differs from accepting it with an empty text.
// An empty source leaves the address box as the dialog filled it.
std::optional<std::string> TUpdateService::AskSource(const std::string& source)
{
    TfrmUpdateData dialog(owner_);
    if (!source.empty()) dialog.cbbUrl()->setCurrentText(QString::fromStdString(source));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Source();
}

void TUpdateService::StartJob(const std::string& source)
{
    if (TThreadsManager* jobs = ThreadsManager()) jobs->StartJobWithText(source);
}

}  // namespace sorvel
