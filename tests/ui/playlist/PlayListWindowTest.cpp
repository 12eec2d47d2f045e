// The playlist window's dialogs and list side, offscreen, with the shipped language files.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>

#include <filesystem>

#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "platform/IniFile.h"
#include "support/TempDir.h"
#include "ui/channels/Channels.h"
#include "ui/playlist/StationTreeModel.h"
#include "ui/playlist/frmPlayListU.h"

using namespace sorvel;
using sorvel::test::TempDir;
namespace fs = std::filesystem;

namespace {

// These tests drive a real TfrmPlayList over a small tree written to a temporary directory. SetUp
// lays down the language files and the tree data, and MakeWindow then chooses the language, builds
// the window and loads the tree. The tests call the window's handlers, dialogs, list and editor
// directly and check what reaches the tree, the entry list, the ini file or the callbacks. The
// current language is a global shared by the whole process, so TearDown puts it back to English.
class PlayListWindow : public testing::Test {
protected:
    void SetUp() override
    {
        // Set before anything is loaded: the language files copied below lie under this path, and
        // MakeWindow loads the strings from there.
        SetAppPathForTesting(dir.Path());
        fs::create_directories(dir.File("Language"));
        for (const char* lang : {"eng.ini", "chs.ini", "cht.ini"})
            fs::copy_file(std::string(SORVEL_SHIPPED_DATA) + "Language/" + lang,
                          dir.File("Language/") + lang);
        // treesys.dat names each root and the file that holds its branch. The third field is the
        // id the tests look up: FindRoot(-11) gives Channels with station 501, FindRoot(-101)
        // gives Mine with station 100001.
        dir.Write("data/treesys.dat", "2/-1/-11/Channels=chan.dat\r\n3/-1/-101/Mine=mine.dat\r\n");
        dir.Write("data/chan.dat", "2/-1/-11/Channels\r\n\t0/-1/501/One\r\n");
        dir.Write("data/mine.dat", "3/-1/-101/Mine\r\n\t0/-1/100001/My Station\r\n");
    }
    void TearDown() override { CurrentLanguage = "eng"; }

    std::unique_ptr<TfrmPlayList> MakeWindow(const std::string& language)
    {
        // LoadLanguageStrings takes no argument, so the global must be set first, and both must
        // come before the window is built with its captions. The tree gets its language
        // separately, through its own callback.
        CurrentLanguage = language;
        LoadLanguageStrings();
        const std::string data = dir.File("data/");
        // The callbacks copy the path and the language because the window outlives this function's
        // locals.
        auto w = std::make_unique<TfrmPlayList>(std::make_unique<TPlayListTree>(
            TPlayListTree::TOptions{[data] { return data; }, [language] { return language; }, 12}));
        // The ini path callback holds the fixture, so the window must not outlive it. Each test
        // keeps the window in a local variable, which is gone before the fixture is.
        w->SetChannelBinding([this] { return dir.File("User.ini"); }, [] {}, {});
        w->ReloadTree(-1, -1);
        return w;
    }

    TempDir dir;
};

// Saves the dialog's picture for a person to look at, and checks it has its texts.
void Shoot(QWidget* dialog, const std::string& file)
{
    dialog->adjustSize();
    const QImage shot = dialog->grab().toImage();
    // A fatal assertion here returns only from Shoot; the calling test carries on.
    ASSERT_FALSE(shot.isNull());
    shot.save(QString::fromStdString(file));
}

}  // namespace

TEST_F(PlayListWindow, SetChannelDialogSpeaksTheLanguage)
{
    const struct {
        const char* language;
        const char* title;
        const char* set;
    } cases[] = {{"eng", "Set Channel", "Set"}, {"chs", "设置频道", "设置"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // The previous pass wrote channel 1, so the file is removed to make the dialog offer
        // number 1 again. On the first pass there is no file, and fs::remove simply returns false.
        fs::remove(dir.File("User.ini"));
        auto w = MakeWindow(c.language);
        // The station must be in the tree before it can be taken as the root's first child and
        // selected.
        w->Tree().LoadAllGroups();
        w->Tree().Items().SetSelected(w->Tree().Items().Child(w->Tree().FindRoot(-101), 0));
        w->nSetChannelClick();
        TfrmSetChannel* dlg = w->frmSetChannel();
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle().toStdString(), c.title);
        EXPECT_EQ(dlg->findChild<QPushButton*>("btnSet")->text().toStdString(), c.set);
        // The proposed text is the station's id and caption joined by a dash.
        EXPECT_EQ(dlg->NewEdit()->text().toStdString(), "100001-My Station");
        EXPECT_EQ(dlg->NumCmb()->currentText().toStdString(), "1");
        Shoot(dlg, dir.File(std::string("setchannel-") + c.language + ".png"));
        // Pictures are copied out only when SORVEL_SHOTS is set. It must name an existing
        // directory, since copy_file creates none.
        if (const char* keep = getenv("SORVEL_SHOTS")) {
            fs::copy_file(dir.File(std::string("setchannel-") + c.language + ".png"),
                          std::string(keep) + "/setchannel-" + c.language + ".png",
                          fs::copy_options::overwrite_existing);
        }

        dlg->btnSetClick();
        // The channel number is the key and the dialog's text the value. After storing, the dialog
        // steps on to the next number, here from 1 to 2.
        EXPECT_EQ(IniFile(dir.File("User.ini")).ReadString("Channel", "1", ""),
                  "100001-My Station");
        EXPECT_EQ(dlg->NumCmb()->currentText().toStdString(), "2");
        dlg->close();
    }
}

TEST_F(PlayListWindow, OtherDialogsAreTranslated)
{
    auto w = MakeWindow("chs");
    // Neither call waits for its dialog to close, so both dialogs exist side by side for the
    // checks below.
    w->nFindClick();
    w->nAddGroupClick();
    ASSERT_TRUE(w->frmFind() && w->frmGroup());
    EXPECT_EQ(w->frmFind()->windowTitle().toStdString(), "查找");
    EXPECT_EQ(w->frmGroup()->findChild<QLabel*>("lblInput")->text().toStdString(), "输入分组名称:");
    for (QWidget* d : {static_cast<QWidget*>(w->frmFind()), static_cast<QWidget*>(w->frmGroup())}) {
        Shoot(d, dir.File(d->objectName().toStdString() + ".png"));
        if (const char* keep = getenv("SORVEL_SHOTS"))
            fs::copy_file(dir.File(d->objectName().toStdString() + ".png"),
                          std::string(keep) + "/" + d->objectName().toStdString() + "-chs.png",
                          fs::copy_options::overwrite_existing);
    }

    // The group dialog adds a group into the selected user root.
    w->Tree().Items().SetSelected(w->Tree().FindRoot(-101));
    w->Tree().SetExpanded(w->Tree().FindRoot(-101), true);
    w->frmGroup()->edtInput()->setText("Jazz");
    w->frmGroup()->findChild<QPushButton*>("btnOk")->click();
    EXPECT_FALSE(w->frmGroup()->isVisible());
    // My Station from mine.dat plus the new Jazz group make two.
    EXPECT_EQ(w->Tree().Items().ChildCount(w->Tree().FindRoot(-101)), 2);
    EXPECT_TRUE(w->Tree().TreeChanged());

    // The find dialog searches the tree while it shows.
    w->frmFind()->edtInput()->setText("my st");
    // Clearing the selection keeps the search independent of the root selected above. The match
    // ignores case and accepts part of a caption: "my st" finds "My Station".
    w->Tree().Items().SetSelected(NoNode);
    w->frmFind()->btnFindClick();
    EXPECT_EQ(w->Tree().Items().Caption(w->Editor().FoundNode()), "My Station");
    w->frmFind()->close();
    EXPECT_EQ(w->Editor().FoundNode(), NoNode) << "closing forgets the found node";
}

// The list side: files dropped on a row go in there; stepping goes round the list.
TEST_F(PlayListWindow, ListSideTakesDropsAndSteps)
{
    auto w = MakeWindow("eng");
    const std::string a = dir.Write("m/a.mp3", "x"), b = dir.Write("m/b.mp3", "x");
    const std::string c = dir.Write("m/c.mp3", "x");
    w->SetTreeVisible(false);
    EXPECT_TRUE(w->lstMusic()->isVisibleTo(w.get()));
    // Row -1 appends, any other row inserts before it: {a, c}, then b at 1 gives {a, b, c}, then
    // the address at 0 gives {address, a, b, c}.
    w->DropOnList({"", "", {a, c}}, -1);
    w->DropOnList({"", "", {b}}, 1);
    w->DropOnList({"http://h/live", "Live", {}}, 0);
    EXPECT_EQ(w->List().Entries(), (std::vector<std::string>{"http://h/live", a, b, c}));
    EXPECT_EQ(w->lstMusic()->model()->rowCount(), 4);
    // Rows show a number counted from one and the file name without its extension, so index 2
    // reads "3. b".
    EXPECT_EQ(w->lstMusic()->model()->index(2, 0).data().toString().toStdString(), "3. b");

    int played = 0;
    w->SetListPlayer([&] { ++played; });
    w->List().SelectListItem(3);
    // From the last index 3 the next is 0, and from 0 the previous is 3. Stepping moves only the
    // current index: the player count is still 0 until nPlay_LBClick below makes it 1.
    EXPECT_EQ(w->PlayNext(-1), -1);
    EXPECT_EQ(w->List().GetCurrentListIndex(), 0);
    EXPECT_EQ(w->PlayPrevious(), -1);
    EXPECT_EQ(w->List().GetCurrentListIndex(), 3);
    // The focused row 1 differs from the current entry 3, which shows that the command plays the
    // focused one.
    w->lstMusic()->setCurrentIndex(w->lstMusic()->model()->index(1, 0));
    w->nPlay_LBClick();
    EXPECT_EQ(played, 1);
    EXPECT_EQ(w->List().GetListItem(), a);
}

// File Information (Alt+I) in the list's menu opens the focused entry, not the playing one; the
// shown window then follows the focused row.
TEST_F(PlayListWindow, FileInformationFollowsTheFocusedEntry)
{
    auto w = MakeWindow("eng");
    const std::string a = dir.Write("m/a.mp3", "x"), b = dir.Write("m/b.mp3", "x");
    w->SetTreeVisible(false);
    w->List().AddFiles({a, b}, -1);
    w->List().SelectListItem(0);  // a plays
    std::vector<std::pair<std::string, bool>> asked;
    // The flag separates an explicit request (true) from a mere change of focus (false).
    w->OnFileInformation = [&](const std::string& file, bool open) {
        asked.push_back({file, open});
    };
    // This focus change already reports {b, false}. Triggering the action adds {b, true}, and
    // moving to row 0 adds {a, false}, which is the exact order compared at the end.
    w->lstMusic()->setCurrentIndex(w->lstMusic()->model()->index(1, 0));
    QAction* info = nullptr;
    for (QAction* a : w->pmListMenu()->actions())
        if (a->objectName() == "nFileInfomation_LB") info = a;
    ASSERT_TRUE(info) << "not in the list's menu";
    EXPECT_EQ(info->shortcut(), QKeySequence(Qt::ALT | Qt::Key_I));
    info->trigger();
    w->lstMusic()->setCurrentIndex(w->lstMusic()->model()->index(0, 0));
    EXPECT_EQ(asked,
              (std::vector<std::pair<std::string, bool>>{{b, false}, {b, true}, {a, false}}));
}

// The channel labels over the window's tree: the service writes a page's captions and hints,
// a label plays its station.
TEST_F(PlayListWindow, ChannelLabelsShowAPageAndPlay)
{
    auto w = MakeWindow("eng");
    struct Labels : IChannelView {
        std::string ChannelCaption(int l) const override { return captions[l]; }
        void SetChannelCaption(int l, const std::string& c) override { captions[l] = c; }
        int ChannelTag(int l) const override { return tags[l]; }
        void SetChannelTag(int l, int t) override { tags[l] = t; }
        void SetChannelHint(int l, const std::string& h) override { hints[l] = h; }
        std::string captions[LabelCount], hints[LabelCount];
        int tags[LabelCount] = {};
    } labels;
    std::vector<int> played;
    // Declared after the labels, the window and the played list, because it refers to all three
    // and must be destroyed first.
    TChannelService channels(
        labels, [this] { return dir.File("User.ini"); }, [&w] { return &w->Tree(); },
        TChannelPlayer{[] { return false; }, [](int) { return -1; }, [] {},
                       [&](int id) { played.push_back(id); }});
    channels.ShowChannelPage(1);
    channels.RefreshChannelLabels();
    EXPECT_EQ(labels.captions[0], "1");
    EXPECT_EQ(labels.hints[0], "One");
    channels.SelectChannel(0);
    EXPECT_EQ(played, std::vector<int>{501});
    channels.NextChannelPage();
    // Numbering runs on across pages: with ten labels to a page, label 9 on the second page is 10
    // + 9 + 1 = 20.
    EXPECT_EQ(labels.captions[9], "20");

    // The list side with a few entries, the second one playing.
    const std::string a = dir.Write("m/First Song.mp3", "x"), b = dir.Write("m/Second.mp3", "x");
    w->SetTreeVisible(false);
    w->DropOnList({"", "", {a, b}}, -1);
    w->DropOnList({"http://radio.example/live", "", {}}, -1);
    w->List().SelectListItem(1);
    w->resize(300, 160);
    w->show();
    Shoot(w.get(), dir.File("list.png"));
    if (const char* keep = getenv("SORVEL_SHOTS"))
        fs::copy_file(dir.File("list.png"), std::string(keep) + "/list.png",
                      fs::copy_options::overwrite_existing);
}

// Every edit reaches the view as model changes Qt accepts, and the view keeps the selection
// and open groups of a moved branch.
TEST_F(PlayListWindow, EditsKeepTheViewConsistent)
{
    auto w = MakeWindow("eng");
    // In Fatal mode an inconsistent model change aborts the run at the edit that caused it. The
    // tester watches the window's model, so it is declared after the window and goes first.
    QAbstractItemModelTester tester(&w->Model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    TTreeCore& t = w->Tree().Items();
    TTreeEditor& e = w->Editor();
    const NodeHandle mine = w->Tree().FindRoot(-101);
    const NodeHandle channels = w->Tree().FindRoot(-11);
    w->Tree().SetExpanded(mine, true);
    t.SetSelected(mine);
    e.AddGroup("Sub");
    // The new group lands after the existing station, at index 1.
    const NodeHandle sub = t.Child(mine, 1);
    t.SetSelected(t.Child(mine, 0));
    ASSERT_TRUE(e.DragNode(t.Child(mine, 0), sub));  // the station into the new sub-group
    w->Tree().SetExpanded(sub, true);
    t.SetSelected(sub);
    ASSERT_TRUE(e.DragNode(mine, channels));  // the root, open, before the channel group
    EXPECT_EQ(t.Child(NoNode, 0), mine);
    // Indexes are looked up again from the handles, because a handle still names its node after
    // the move while a plain QModelIndex may not.
    EXPECT_TRUE(w->rtvRadio()->isExpanded(w->Model().IndexOf(mine)));
    EXPECT_TRUE(w->rtvRadio()->isExpanded(w->Model().IndexOf(sub)));
    EXPECT_EQ(StationTreeModel::HandleOf(w->rtvRadio()->currentIndex()), sub);
    // The copied branch is the selected sub-group with its station; it is pasted with nothing
    // selected. Sorting and deleting then act on the moved root, so the tester sees each kind of
    // edit on nested nodes.
    e.nCopyClick();
    t.SetSelected(NoNode);
    e.nPasteClick();
    t.SetSelected(mine);
    e.nSortAllClick();
    e.nDelClick();
    EXPECT_FALSE(t.Exists(mine));
}
