// The tool windows offscreen in two languages, the tree's menu entries that open them, the
// update dialog's history and drops, and a manual update from a local archive.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <filesystem>

#include "ToolsFixture.h"
#include "engines/PlayerU.h"
#include "foundation/LanguageUQt.h"
#include "network/ThreadsManagerU.h"
#include "platform/QtDispatcher.h"
#include "support/TempDir.h"
#include "support/qt/QtWait.h"
#include "support/update/ArchiveTools.h"
#include "tools/StationTools.h"
#include "tools/frmDataU.h"
#include "tools/frmEditorU.h"
#include "tools/frmTestU.h"
#include "tools/frmTreeGeneratorU.h"
#include "tools/frmUpdateDataU.h"
#include "ui/playlist/frmPlayListU.h"

using namespace sorvel;
using test::ReadBytes;
using test::WriteBytes;

namespace {

// A factory that gives no player, so the windows can be built and driven without libmpv. The tests
// work on real widgets offscreen: a playlist is made first, then tool windows directly on its tree
// and editor, or a tools host that opens them from the tree's menu. What a window did is read from
// its widgets, from the files it wrote and from the messages it showed.
class NoEngines final : public IEngineFactory {
public:
    std::unique_ptr<TPlayer> CreateEngine(char) override { return nullptr; }
    void SetPage(TPlayer&, const std::string&, char) override {}
};

// Each call makes a new factory, and the widget and dispatcher offered to it are ignored.
TEngineFactoryMaker NoEngineMaker()
{
    return [](QWidget&, IDispatcher&) { return std::make_unique<NoEngines>(); };
}

class ToolWindows : public test::ToolsFixture {
protected:
    // Leaves one user station in one group. The folder for the pictures is made here because Shoot
    // saves straight into it, and it does no harm if the folder already exists.
    void SetUp() override
    {
        ToolsFixture::SetUp();
        WriteUserTable({{100001, "First", "http://one/a", "Jazz", "France"}});
        WriteTree("3/-1/-101/Mine=mine.dat", "3/-1/-101/Mine\r\n\t0/-1/100001/First\r\n");
        std::filesystem::create_directories(SORVEL_SHOTS);
    }
    // The strings of the current language are loaded before the list is built and applied to its
    // widgets afterwards, so a test that wants another language sets CurrentLanguage before
    // calling this. The path and the language are passed as functions and so are looked up when
    // needed.
    std::unique_ptr<TfrmPlayList> MakeList()
    {
        LoadLanguageStrings();
        auto list =
            std::make_unique<TfrmPlayList>(std::make_unique<TPlayListTree>(TPlayListTree::TOptions{
                [] { return GetDataPath(); }, [] { return CurrentLanguage; }, 12}));
        list->ReloadTree(-1, -1);
        ApplyLanguage(list.get());
        return list;
    }
    // Looks the action up by its object name. A name that does not exist gives null, and the
    // callers use the result without testing it.
    QAction* Action(TfrmPlayList& list, const char* name)
    {
        return list.rtvRadio()->findChild<QAction*>(name);
    }

    QtDispatcher dispatcher;
};

// Saves the window's picture for a person to look at.
void Shoot(QWidget* w, const std::string& name)
{
    // Not each widget passed here has been shown, so it is first given the size that its contents
    // ask for.
    w->adjustSize();
    const QImage shot = w->grab().toImage();
    // A failed ASSERT leaves this function but not the test that called it, so the remaining
    // windows are still drawn.
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(shot.save(QString::fromStdString(std::string(SORVEL_SHOTS) + name + ".png")));
}

}  // namespace

TEST_F(ToolWindows, EveryWindowSpeaksBothLanguages)
{
    // The expected words are written out here and not taken from UIStr, so a string that is
    // missing or in the wrong language is noticed.
    struct Case {
        const char* lang;
        const char* go;
        const char* editorTitle;
        const char* level2Genre;
        const char* stationColumn;
    };
    const Case cases[] = {{"eng", "Go", "Data Editor", "Genre", "Station"},
                          {"chs", "开始", "数据编辑器", "类型", "电台"},
                          {"cht", "開始", "資料編輯器", "類型", "電台"}};
    for (const Case& c : cases) {
        // Adds the language to each failure message of this round.
        SCOPED_TRACE(c.lang);
        CurrentLanguage = c.lang;
        // Written again in each round, after the language is set, so that each one starts from a
        // single station whatever the round before left behind.
        WriteUserTable({{100001, "First", "http://one/a", "Jazz", "France"}});
        WriteTree("3/-1/-101/Mine=mine.dat", "3/-1/-101/Mine\r\n\t0/-1/100001/First\r\n");
        // Made before the tool windows, which work on its tree and editor, and so destroyed after
        // them.
        auto list = MakeList();
        const std::string lang = c.lang;

        TfrmTest test(list->Tree(), list->Editor(), NoEngineMaker(), dispatcher,
                      GetUserIniFileName());
        test.ShowFor(list->Tree().FindRoot(UserGroupId));
        test.Logic().btnStartClick();  // the one station has no engine here: judged at once
        // Added by hand so that the row has known values. The tabs split it into five fields, and
        // "1/1" lands in column 4, counted from 0.
        test.AddOutput("100001\tFirst\t" + UIStr[87] + "\t3\t1/1");
        EXPECT_EQ(test.btnStart()->text().toStdString(), c.go);
        // A result reads under its column's header, one field a column.
        QTreeWidget* results = test.mmoOutput();
        EXPECT_EQ(results->headerItem()->text(1).toStdString(), c.stationColumn);
        // The run just started may have added rows of its own, so the count is a minimum and the
        // last row is the one examined.
        ASSERT_GE(results->topLevelItemCount(), 1);
        QTreeWidgetItem* last = results->topLevelItem(results->topLevelItemCount() - 1);
        EXPECT_EQ(last->text(1), "First");
        EXPECT_EQ(last->text(4), "1/1");
        Shoot(&test, "frmTest-" + lang);

        TfrmEditor editor(list->Editor(), NoEngineMaker(), dispatcher);
        editor.EditUserStation(100001);
        editor.show();
        EXPECT_EQ(editor.windowTitle().toStdString(), c.editorTitle);
        EXPECT_EQ(editor.edtStationName()->text(), "First");
        EXPECT_TRUE(editor.IdEdit()->isReadOnly());
        Shoot(&editor, "frmEditor-" + lang);
        // More opens the address memo and then offers the way back.
        auto* more = editor.findChild<QPushButton*>("btnMoreUrs");
        more->click();
        EXPECT_EQ(more->text().toStdString(), UIStr[92]);
        more->click();
        EXPECT_EQ(more->text().toStdString(), UIStr[93]);

        TfrmTreeGenerator gen(list->Tree());
        EXPECT_EQ(gen.cbbLevel(1)->itemText(1).toStdString(), c.level2Genre);
        EXPECT_EQ(gen.cbbTable()->currentIndex(), 1);
        Shoot(&gen, "frmTreeGenerator-" + lang);

        TfrmData data(list->Tree(), GetUserDataFileName());
        // Title and progress are set by hand, so the picture shows the window as if at work
        // although no transfer runs.
        data.setWindowTitle(QString::fromStdString("data.txt - " + UIStr[57]));
        data.ProgressBar()->setValue(40);
        Shoot(&data, "frmData-" + lang);

        TfrmUpdateData update;
        // Here it is enough that the button has some text in each language.
        EXPECT_NE(update.btnOk()->text(), "");
        Shoot(&update, "frmUpdateData-" + lang);

        // The tree's menu offers the tools, in this language.
        Shoot(list->pmTreeMenu(), "pmTreeMenu-" + lang);
    }
}

TEST_F(ToolWindows, TheTreeMenuOpensTheToolsWithItsRules)
{
    auto list = MakeList();
    TStationToolsHost host(*list, NoEngineMaker(), dispatcher);
    // The link goes both ways: the host works on the list, and the list's menu reaches the tools
    // through the host.
    list->SetStationToolMenu(&host);
    TTreeCore& t = list->Tree().Items();
    const NodeHandle mine = list->Tree().FindRoot(UserGroupId);
    t.SetSelected(mine);
    // The menu sets its entries when it is about to show. Sending that signal by hand does the
    // same without opening it, and it has to be repeated after each change of selection.
    list->pmTreeMenu()->aboutToShow();
    EXPECT_TRUE(Action(*list, "nTestRadio")->isEnabled());
    EXPECT_TRUE(Action(*list, "nImportData")->isEnabled());
    // A group is selected, and editing needs a station. The same entry is enabled further down,
    // once a station is selected.
    EXPECT_FALSE(Action(*list, "nEditRadio")->isEnabled());

    Action(*list, "nTestRadio")->trigger();
    ASSERT_NE(host.frmTest(), nullptr);
    EXPECT_TRUE(host.frmTest()->isVisible());
    // The open checker holds the group: it may not be deleted meanwhile.
    EXPECT_FALSE(list->Editor().CanDelete(mine));
    // Opened again after being closed, Go has the focus wherever it was left.
    host.frmTest()->mmoOutput()->setFocus();
    // The window is hidden and not destroyed, so the next trigger meets the focus where it was
    // left.
    host.frmTest()->hide();
    Action(*list, "nTestRadio")->trigger();
    // focusWidget names the window's own focus child, so this works without the window being
    // active on a screen.
    EXPECT_EQ(host.frmTest()->focusWidget(), host.frmTest()->btnStart());
    host.frmTest()->hide();
    // Hiding the checker releases the group. This asks the host directly, while the refusal above
    // came through the list's editor.
    EXPECT_TRUE(host.CanDeleteNode(mine));

    // The group's stations have to be loaded before its first child can be selected.
    list->Tree().EnsureGroupLoaded(mine);
    t.SetSelected(t.Child(mine, 0));
    list->pmTreeMenu()->aboutToShow();
    EXPECT_TRUE(Action(*list, "nEditRadio")->isEnabled());
    Action(*list, "nEditRadio")->trigger();
    ASSERT_NE(host.frmEditor(), nullptr);
    EXPECT_EQ(host.frmEditor()->edtStationName()->text(), "First");
    // The open editor follows the tree's selection.
    host.frmEditor()->NewStation(0);
    // NewStation has just taken the editor off the station, so "First" can come back only through
    // this call.
    host.StationSelected(100001);
    EXPECT_EQ(host.frmEditor()->edtStationName()->text(), "First");

    // Export and import through the data tool, with the file names a user would give.
    const std::string file = dir.File("export.txt");
    // Replaces the file dialog, which would wait for a user. Both directions get the same path, so
    // the import reads what the export wrote.
    host.AskFileName = [&](bool, const std::string&, const std::string&) { return file; };
    t.SetSelected(mine);
    std::vector<std::string> shown;
    // Keeps the notices and answers no to each question without recording it, so the list counts
    // notices alone.
    class Infos final : public IMessageBoxes {
    public:
        explicit Infos(std::vector<std::string>& s) : s_(s) {}
        bool AskYesNo(const std::string&, QWidget*) override { return false; }
        void ShowInfo(const std::string& text, QWidget*) override { s_.push_back(text); }

    private:
        std::vector<std::string>& s_;
    };
    auto previous = SetMessageBoxes(std::make_unique<Infos>(shown));
    Action(*list, "nExportData")->trigger();
    // Thirteen characters cover the id, the name and the two tabs after them.
    EXPECT_EQ(ReadBytes(file).substr(0, 13), "100001\tFirst\t");
    Action(*list, "nImportData")->trigger();
    // Export and import give one notice each, so index 1 belongs to the import.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], UIStr[61]);

    // A record whose id is not a number ends the tree generator's run, and the user is told.
    WriteBytes(GetUserDataFileName(), "100001\tOne\r\nx12\tBad\r\n");
    TfrmTreeGenerator gen(list->Tree());
    gen.cbbTable()->setCurrentIndex(ttUser);
    // No wait follows, because the run ends, with its message, inside this call.
    gen.btnStartClick();
    // The earlier boxes are put back while the list that Infos writes to still exists.
    SetMessageBoxes(std::move(previous));
    ASSERT_EQ(shown.size(), 3u);
    // The message has to name the bad id, so that the user can find the record.
    EXPECT_NE(shown[2].find("x12"), std::string::npos) << shown[2];
}

// A station added in the editor window: the counter names its place in the user's table.
TEST_F(ToolWindows, TheEditorCountsTheStationItAppends)
{
    auto list = MakeList();
    TStationToolsHost host(*list, NoEngineMaker(), dispatcher);
    list->SetStationToolMenu(&host);
    TTreeCore& t = list->Tree().Items();
    t.SetSelected(list->Tree().FindRoot(UserGroupId));
    // Brings the entries up to date with the selected group before one of them is triggered.
    list->pmTreeMenu()->aboutToShow();
    Action(*list, "nAddRadio")->trigger();
    TfrmEditor* editor = host.frmEditor();
    ASSERT_NE(editor, nullptr);
    editor->edtStationName()->setText("Second");
    // Sets the text as if typed, without adding an item to the list.
    editor->findChild<QComboBox*>("cbbStreamUrl")->setEditText("http://two/a");
    editor->findChild<QPushButton*>("btnAppend")->click();
    // The station from SetUp is the first, so the appended one is second of two.
    EXPECT_EQ(editor->findChild<QLabel*>("lblRecordNo")->text(), "2/2");
}

// The history is a text file with one address on a line, the latest on top. The dialog fills its
// list from it when built and writes it back when a choice is accepted.
TEST_F(ToolWindows, TheUpdateDialogKeepsTenAddressesAndTakesDrops)
{
    std::string history;
    // Ten entries fill the list exactly, so one more address must push another out.
    for (int i = 1; i <= 10; ++i) history += "http://site/" + std::to_string(i) + ".zip\r\n";
    WriteBytes(GetAppPath() + "source.txt", history);
    {
        TfrmUpdateData dialog;
        EXPECT_EQ(dialog.cbbUrl()->count(), 10);
        EXPECT_EQ(dialog.cbbUrl()->currentText(), "http://site/1.zip");
        dialog.cbbUrl()->setCurrentText("   ");
        dialog.btnOkClick();  // blank: nothing chosen
        // The dialog is still open, and 0 is the result it holds as long as nothing has been
        // accepted.
        EXPECT_EQ(dialog.result(), 0);
        dialog.cbbUrl()->setCurrentText("/home/me/new.zip");
        dialog.btnOkClick();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.Source(), "/home/me/new.zip");
    }
    std::string expected = "/home/me/new.zip\r\n";
    // The new path takes the top line and the nine latest move down. Address 10 drops off the end.
    for (int i = 1; i <= 9; ++i) expected += "http://site/" + std::to_string(i) + ".zip\r\n";
    EXPECT_EQ(ReadBytes(GetAppPath() + "source.txt"), expected);
    {
        // An entry chosen again moves to the top, once.
        TfrmUpdateData dialog;
        dialog.cbbUrl()->setCurrentText("http://site/5.zip");
        dialog.btnOkClick();
    }
    // The first 19 characters are the 17 of the address and the line end.
    EXPECT_EQ(ReadBytes(GetAppPath() + "source.txt").substr(0, 19), "http://site/5.zip\r\n");
    EXPECT_EQ(TUpdateSources::kMaxEntries, 10u);

    struct Case {
        TDroppedData drop;
        const char* text;
    };
    // The first case brings an address as text, the other two bring lists of files.
    const Case cases[] = {
        {{"http://drop/pack.zip", "", {}}, "http://drop/pack.zip"},
        {{"", "", {"/a/one.zip.part", "/a/two.zip"}}, "/a/two.zip"},  // the last one wins
        {{"", "", {"/a/SHOUT.ZIP", "/a/notes.txt"}}, "kept"},         // case matters
    };
    TfrmUpdateData dialog;
    for (const Case& c : cases) {
        // Reset before each drop, so a drop that is not taken shows by leaving "kept" in place.
        dialog.cbbUrl()->setCurrentText("kept");
        // The handler is called directly with prepared data, so no real drag is needed.
        dialog.dropUrlFilesDrop(c.drop);
        EXPECT_EQ(dialog.cbbUrl()->currentText().toStdString(), c.text);
    }
}

// Follows an update from the tree's entry through the dialog and the worker thread to the
// installed file. The manager, the service and the starter have to be in place before the entry is
// opened.
TEST_F(ToolWindows, ManualUpdateFromALocalArchiveInstallsTheData)
{
    CurrentLanguage = "chs";
    // The old content differs from the package's, so the final comparison shows that the file was
    // replaced.
    WriteBytes(GetDataPath() + "data.dat", "old table");
    const std::string archive = dir.File("pack/chs_data.zip");
    // The folder has to exist before the archive is written into it.
    std::filesystem::create_directories(dir.File("pack"));
    test::BuildZip(archive, {{"data.dat", "package table"}, {"treesys.dat", "1/-1/-1/Pack=p.dat"}});
    TUpdateHooks hooks;
    CreateThreadsManager(dispatcher, hooks);
    auto list = MakeList();
    TUpdateService updates(list.get());
    // Opening the update entry in the tree reaches the service through this starter.
    list->Tree().SetUpdateDataStarter(&updates);
    const NodeHandle node = list->Tree().FindRoot(UpdateDataNodeId);
    ASSERT_NE(node, NoNode);

    // The user types the archive's name into the dialog and presses Update.
    QTimer::singleShot(0, [&] {
        // This runs inside the modal dialog's own event loop. The timer had to be queued first,
        // because OpenUpdateData does not return until the dialog is closed.
        auto* dialog = qobject_cast<TfrmUpdateData*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->cbbUrl()->setCurrentText(QString::fromStdString(archive));
        dialog->btnOk()->click();
    });
    list->Tree().OpenUpdateData(node, "");
    // The dots are in the caption as soon as the call returns, while the installation may still be
    // running in its thread.
    EXPECT_NE(list->Tree().Items().Caption(node).find("......"), std::string::npos);
    // An empty thread list is the sign that the work is over. Reading the files earlier could
    // still find the old table.
    ASSERT_TRUE(test::WaitFor([] { return ThreadsManager()->Threads().empty(); }, 20000));
    EXPECT_EQ(ReadBytes(GetDataPath() + "data.dat"), "package table");
    // A local path enters the history just as a web address does.
    EXPECT_EQ(ReadBytes(GetAppPath() + "source.txt"), archive + "\r\n");
    // The manager is global and does not end with the test's scope, so it is freed by hand, after
    // its last thread has gone.
    FreeThreadsManager();
}
