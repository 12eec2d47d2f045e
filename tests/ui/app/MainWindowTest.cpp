// The main window's life: its creation over a program folder (the user's settings made from the
// shipped ones, the language, the windows shown or not), the language menu, Hide and Show, and
// the close that takes the player down in its fixed order. The services of later windows are
// fakes that write what they were asked into one log.
#include "ui/main/frmMainU.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolTip>
#include <QTreeView>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "platform/DateTime.h"
#include "platform/IniFile.h"
#include "support/TempDir.h"
#include "support/qt/QtWait.h"
#include "ui/main/WindowPlaces.h"
#include "ui/options/frmOptionsU.h"
#include "ui/schedule/frmTaskU.h"

using namespace sorvel;
using sorvel::test::TempDir;
namespace fs = std::filesystem;

namespace {

using Log = std::vector<std::string>;

// What every fake shares: the log it writes to.
struct Logger {
    // The log is held by reference, so it has to outlive every fake that writes to it; the fixture
    // declares it before the window that owns them.
    explicit Logger(Log& log) : log(log) {}
    Log& log;
};

// Reports whatever name it is asked for as loaded, while ok decides whether loading counts as a
// success. False gives the tests a window that has nothing to show.
struct FakeSkin : ISkinService {
    explicit FakeSkin(bool ok) : ok(ok) {}
    bool ApplySkin(const std::string& name, std::string& loadedName) override
    {
        loadedName = name;
        return ok;
    }
    bool ok;
};

struct FakeHotkeys : IHotkeyService, Logger {
    using Logger::Logger;
    void LoadHotkeys() override { log.push_back("hotkeys load"); }
    // The last step of saving the settings.
    void SaveHotkeys() override { log.push_back("hotkeys save"); }
    void RegisterHotkeys() override { log.push_back("hotkeys register"); }
    void UnregisterHotkeys() override { log.push_back("hotkeys unregister"); }
};

// shown follows SetVisible, but a test may also overwrite it: false after the start stands for an
// icon that could not be shown while the user's setting stays on.
struct FakeTray : ITrayService, Logger {
    using Logger::Logger;
    void SetVisible(bool on) override { shown = on; }
    bool IsShown() const override { return shown; }
    void SetHint(const std::string&) override {}
    void SetAnimateEnabled(bool) override {}
    void Shutdown() override { log.push_back("tray shutdown"); }
    bool shown = false;
};

// Only the stop is logged, since its place in the close order is what matters; other recorder
// calls go to NullRecorderService.
struct FakeRecorder : NullRecorderService, Logger {
    using Logger::Logger;
    void StopRecording() override { log.push_back("recording stop"); }
};

struct FakeStationTools : IStationTools, Logger {
    using Logger::Logger;
    void StopTools() override { log.push_back("tools stop"); }
};

// The scheduler's update check: the first comes about 2 seconds after start.
struct FakeScheduler : IScheduler {
    // Keeps the time it is given, from which a test works out when the first check falls due. As
    // Tick does nothing, this fake never starts a check itself.
    void Start(TDateTime last) override
    {
        LastUpdateCheck = last;
        FirstUpdateCheckPending = true;
    }
    void DataJobStarted(TDateTime now) override { LastUpdateCheck = now; }
    void Tick() override {}
    TDateTime LastUpdateCheck = 0;
    bool FirstUpdateCheckPending = false;
};

struct FakeUpdates : NullUpdateService, Logger {
    using Logger::Logger;
    void StartDataJob() override { log.push_back("data job"); }
};

struct FakeDropTarget : IUrlDropTarget, Logger {
    using Logger::Logger;
    // The callback is not kept, so this fake never delivers a drop; only registering and
    // unregistering can be observed.
    void Register(std::function<void(const TDroppedData&)>) override
    {
        log.push_back("drop register");
    }
    void Unregister() override { log.push_back("drop unregister"); }
};

struct FakeMusicList : NullLocalPlayList, Logger {
    using Logger::Logger;
    // The index goes into the log text, so a test can check which list was loaded and not just
    // that one was.
    void LoadMusicList(int index) override { log.push_back("music load " + std::to_string(index)); }
    void SaveMusicList() override { log.push_back("music save"); }
    int GetCurrentListIndex() const override { return 0; }
};

// Stands in for the video window, which the close takes down first.
class FakeVideoWindow : public QWidget {
public:
    explicit FakeVideoWindow(Log& log) : log_(log) {}

protected:
    // Qt sends a close event to hidden widgets too, so the entry appears even if this window was
    // never shown.
    void closeEvent(QCloseEvent* e) override
    {
        log_.push_back("video close");
        e->accept();
    }

private:
    Log& log_;
};

// Enough of a tree for a language to count as having stations. Without one, switching to that
// language starts a data job.
const char* const kTree = "1/-1/-99/Favorites=fav.dat\r\n5/-1/-12/By Genre=genre.dat\r\n";

// Runs a real TfrmMain over a temporary program folder with fake services. A test writes its
// User.ini first, then calls Start, then looks at the windows, the log and the saved file. Since
// the settings are read during Start, a User.ini written later would not affect that window.
class MainWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        // This has to come before Start, so that User.ini and the Language and Data folders are
        // looked for in the temporary folder.
        SetAppPathForTesting(dir.Path());
        dir.Write("Language/eng.ini",
                  "[Info]\nLanguage=English\n[Strings]\n35=Stopped\n"
                  "[frmMain]\nfrmMain=Sorvel\nbtnPlay=Play\n"
                  "[frmPlayList]\nfrmPlayList=Sorvel - Play List\n");
        dir.Write("Language/chs.ini",
                  "[Info]\nLanguage=简体中文\n[Strings]\n35=已停止\n"
                  "[frmMain]\nfrmMain=Sorvel 网络收音机\nbtnPlay=播放\nnAlwaysOnTop=总在最前(&O)\n"
                  "[frmPlayList]\nfrmPlayList=Sorvel - 播放列表\n");
        // Only English gets a tree here. The language menu test relies on chs having none; a test
        // that must not see a data job in another language has to write that tree itself.
        dir.Write("Data/eng/treesys.dat", kTree);
    }

    // The window goes first, while the log its fakes refer to still exists. The language is a
    // global that outlives the fixture, so it is set back to English and the strings are loaded
    // again for the next test.
    void TearDown() override
    {
        main.reset();
        CurrentLanguage = "eng";
        LoadLanguageStrings();
    }

    void Start(bool skinLoads = true)
    {
        TMainServices s;
        s.Skin = std::make_unique<FakeSkin>(skinLoads);
        s.Hotkeys = std::make_unique<FakeHotkeys>(log);
        // The plain pointer is taken before ownership moves into the services, as is done for the
        // scheduler below. Both pointers are valid only while main lives and must not be used
        // after main.reset().
        auto tray = std::make_unique<FakeTray>(log);
        tray_ = tray.get();
        s.Tray = std::move(tray);
        s.Recorder = std::make_unique<FakeRecorder>(log);
        s.StationTools = std::make_unique<FakeStationTools>(log);
        s.Updates = std::make_unique<FakeUpdates>(log);
        auto scheduler = std::make_unique<FakeScheduler>();
        scheduler_ = scheduler.get();
        s.Scheduler = std::move(scheduler);
        s.MainDropTarget = std::make_unique<FakeDropTarget>(log);
        s.LocalList = std::make_unique<FakeMusicList>(log);
        // The window receives a function that makes its partner windows, not the windows
        // themselves. The function captures the fixture, which therefore has to outlive main.
        main = std::make_unique<TfrmMain>([this] {
            TMainPartners p;
            p.PlayList = std::make_unique<TfrmPlayList>();
            p.VideoWindow = std::make_unique<FakeVideoWindow>(log);
            return p;
        });
        // The fakes have to be in place before FormCreate, which already calls them: it is during
        // this step that "hotkeys register" and the other start events reach the log.
        main->Logic().Services() = std::move(s);
        main->FormCreate();
    }

    // Looks at neither the order nor the number of entries; the close test compares the whole log
    // instead.
    bool Logged(const std::string& event) const
    {
        return std::find(log.begin(), log.end(), event) != log.end();
    }

    TempDir dir;
    Log log;
    std::unique_ptr<TfrmMain> main;
    FakeTray* tray_ = nullptr;
    FakeScheduler* scheduler_ = nullptr;
};

TEST_F(MainWindowTest, FirstStartMakesTheUserFileFromTheShippedOne)
{
    // The language follows the system, whichever it is here.
    for (const char* lang : {"chs", "cht"})
        dir.Write(std::string("Data/") + lang + "/treesys.dat", kTree);
    dir.Write("Sorvel.ini", "[Update]\ndata_eng=2024.06.01\nbin=3.1\n");
    Start();

    const IniFile user(GetUserIniFileName());
    EXPECT_EQ(user.ReadString("Update", "bin", ""), "3.1");
    EXPECT_TRUE(user.ValueExists("Update", "dll"));
    // The key is named after the language chosen at start. On a system set to simplified Chinese
    // that is data_chs, which the shipped file lacks but the user's file must still get.
    EXPECT_TRUE(user.ValueExists("Update", "data_" + CurrentLanguage));
    EXPECT_TRUE(main->isVisible());
    ASSERT_TRUE(main->PlayList()->isVisible());
    EXPECT_TRUE(main->PlayList()->IsTreeVisible());
    EXPECT_TRUE(main->PlayList()->GetClickMode());
    EXPECT_TRUE(Logged("hotkeys register"));
    EXPECT_TRUE(Logged("music load 0"));
    EXPECT_FALSE(Logged("data job")) << "the tree has stations";
    // The first update check is due about 2 seconds after start.
    EXPECT_TRUE(scheduler_->FirstUpdateCheckPending);
    // Times count in days, so 86400 turns the difference into seconds. A check falls due half a
    // day, or 43200 seconds, after the last one; Start is therefore given a time about 43198
    // seconds ago, which leaves 2 seconds, give or take 1.
    EXPECT_NEAR((scheduler_->LastUpdateCheck + 0.5 - NowLocal()) * 86400, 2, 1);
}

TEST_F(MainWindowTest, WhatShowsAtStartAndOnTheShowMessage)
{
    struct Case {
        const char* options;
        bool skinLoads;
        bool mainShown, listShown;          // at start
        bool mainAfterShow, listAfterShow;  // after a second start's show message
    };
    // AutoHide holds back both windows only until the first show message. A list the user has
    // switched off with Visible=0 stays hidden after it too, so showing the main window must not
    // simply show both.
    const Case cases[] = {
        {"", true, true, true, true, true},
        {"[frmPlayList]\nVisible=0\n", true, true, false, true, false},
        {"[Options]\nAutoHide=1\n", true, false, false, true, true},
        // No skin: nothing can be shown, whatever AutoHide says, and Show does nothing.
        {"[Options]\nAutoHide=0\n", false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        dir.Write("User.ini", std::string("[Language]\nCurLng=eng\n") + c.options);
        log.clear();
        Start(c.skinLoads);
        EXPECT_EQ(main->isVisible(), c.mainShown);
        EXPECT_EQ(main->PlayList()->isVisible(), c.listShown);
        main->ShowMainWindow();
        EXPECT_EQ(main->isVisible(), c.mainAfterShow);
        EXPECT_EQ(main->PlayList()->isVisible(), c.listAfterShow);
        // Without this, the next Start would build its new window while the old one was still
        // alive, because the assignment destroys the old window last.
        main.reset();
    }
}

// Hide asks the tray whether the icon is really shown and does not rely on the TrayIconVisible
// setting. Without an icon the main window is minimised so that the taskbar can bring it back;
// with one it is hidden altogether. The play list is hidden in both cases.
TEST_F(MainWindowTest, HideWithoutATrayIconOnlyMinimises)
{
    dir.Write("User.ini", "[Language]\nCurLng=eng\n[Options]\nTrayIconVisible=1\n");
    Start();
    tray_->shown = false;  // the icon could not be shown
    main->nHideClick();
    EXPECT_TRUE(main->isVisible()) << "nothing left to bring the window back";
    EXPECT_TRUE(main->isMinimized());
    EXPECT_FALSE(main->PlayList()->isVisible());

    main->ShowMainWindow();
    tray_->shown = true;
    main->nHideClick();
    EXPECT_FALSE(main->isVisible());
    EXPECT_FALSE(main->PlayList()->isVisible());
    main->ShowMainWindow();
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(main->PlayList()->isVisible());
    // Brought to the front, but not left on top of everything.
    EXPECT_FALSE(main->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(MainWindowTest, RestoredFromTheTaskbarAfterHideShowsThePlayListAgain)
{
    dir.Write("User.ini", "[Language]\nCurLng=eng\n");
    Start();
    // Both actions are fetched by object name and Hide is triggered through its action, so the
    // test also covers the link from the menu entry to its handler. Only one of the two is visible
    // at a time.
    auto* hide = main->findChild<QAction*>("nHide");
    auto* show = main->findChild<QAction*>("nShow");
    ASSERT_TRUE(hide && show);
    tray_->shown = false;  // no icon to bring it back: Hide minimises
    hide->trigger();
    ASSERT_TRUE(main->isMinimized());
    EXPECT_FALSE(main->PlayList()->isVisible());
    EXPECT_TRUE(show->isVisible());

    // The window system restores it, as a click on its taskbar button does.
    main->setWindowState(main->windowState() & ~Qt::WindowMinimized);
    // ShowMainWindow was not called here: the window has to notice its own change of state, bring
    // the list back and swap the two menu entries.
    EXPECT_TRUE(main->PlayList()->isVisible());
    EXPECT_TRUE(hide->isVisible());
    EXPECT_FALSE(show->isVisible());
}

TEST_F(MainWindowTest, DefaultPlacesOfThePlainWindowInEachLanguage)
{
    for (const char* lang : {"eng", "chs", "cht"}) {
        // The full shipped texts replace the short ones from SetUp, because the window's size
        // depends on how long its texts are in each language.
        fs::copy_file(std::string(SORVEL_SHIPPED_DATA) + "Language/" + lang + ".ini",
                      dir.File(std::string("Language/") + lang + ".ini"),
                      fs::copy_options::overwrite_existing);
        dir.Write("User.ini", std::string("[Language]\nCurLng=") + lang + "\n");
        Start();
        main->adjustSize();
        const QSize own = main->size();
        main.reset();
        // A usual title bar and border around both windows.
        const TFrameMargins f{2, 32, 2, 2};
        for (const TBounds a :
             {TBounds{0, 0, 1366, 768}, TBounds{0, 0, 1600, 1000}, TBounds{0, 0, 1920, 1040}}) {
            TWindowPlaceInput in;
            in.WorkArea = a;
            in.Screens = {a};
            in.MainWidth = own.width() + f.Left + f.Right;
            in.MainHeight = own.height() + f.Top + f.Bottom;
            // The list's size is passed without its frame, whereas the main window's size above
            // includes it. That is why l below adds 2 + 2 = 4 to the width and 32 + 2 = 34 to the
            // height before the edges are compared.
            in.ListWidth = own.width() + 30;
            in.ListHeight = own.height();
            in.Frame = f;
            const TWindowPlaces p = PlaceMainWindows(in);
            const TBounds l{p.List.Left, p.List.Top, p.List.Width + 4, p.List.Height + 34};
            // The printed table is for reading only; the expectations below do the checking.
            std::printf("%s %4dx%-4d main %4d,%-4d %4dx%-4d  list %4d,%-4d %4dx%-4d (right %d)\n",
                        lang, a.Width, a.Height, p.Main.Left, p.Main.Top, p.Main.Width,
                        p.Main.Height, l.Left, l.Top, l.Width, l.Height, l.Right());
            EXPECT_TRUE(p.Main.Left >= a.Left && p.Main.Right() <= a.Right() &&
                        p.Main.Top >= a.Top && p.Main.Bottom() <= a.Bottom())
                << lang;
            // The list has to start at or beyond the main window's right edge, so the two never
            // overlap, and share its top edge, even on the narrowest area of 1366.
            EXPECT_TRUE(l.Left >= p.Main.Right() && l.Right() <= a.Right() &&
                        l.Bottom() <= a.Bottom() && l.Top == p.Main.Top)
                << lang;
        }
    }
}

TEST_F(MainWindowTest, CloseTakesThePlayerDownInOrderAndSaves)
{
    dir.Write("User.ini", "[Language]\nCurLng=eng\n[Options]\nAlwaysOnTop=1\nShowHint=0\n");
    Start();
    EXPECT_TRUE(main->windowFlags() & Qt::WindowStaysOnTopHint) << "made topmost when shown";
    // Drops the start events, because the comparison below covers the whole log: an extra, missing
    // or misplaced entry fails it.
    log.clear();
    main->close();

    const Log expected{"video close", "hotkeys unregister", "drop unregister", "recording stop",
                       "tools stop",  "music save",         "hotkeys save",    "tray shutdown"};
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(main->isVisible());
    EXPECT_FALSE(main->PlayList()->isVisible());

    const IniFile user(GetUserIniFileName());
    EXPECT_EQ(user.ReadString("Options", "AlwaysOnTop", ""), "1");
    EXPECT_EQ(user.ReadString("Options", "ShowHint", ""), "0");
    // This key was not in the file: closing writes defaults out as well, with CloseToTray below as
    // an exception.
    EXPECT_EQ(user.ReadString("Options", "RetryNum", ""), "99");
    EXPECT_EQ(user.ReadString("Options", "ShutDownTime", ""), "0:00:00");
    EXPECT_FALSE(user.ValueExists("Options", "CloseToTray")) << "absent means the tray";
    // Stored as 1 although closing has just hidden the list. Saving the hidden state would make
    // the list stay away at the next start.
    EXPECT_EQ(user.ReadString("frmPlayList", "Visible", ""), "1");
    EXPECT_EQ(user.ReadString("Skin", "SkinName", ""), "Default");
    EXPECT_EQ(user.ReadString("Language", "CurLng", ""), "eng");
}

TEST_F(MainWindowTest, HintSwitchOffKeepsHintsAway)
{
    for (const bool on : {true, false}) {
        dir.Write("User.ini", std::string("[Language]\nCurLng=eng\n[Options]\nShowHint=") +
                                  (on ? "1" : "0") + "\n");
        Start();
        // The station's description over its name.
        main->ShowStationTitle("Loopback FM", "Genre: Jazz");
        auto* name = main->findChild<QWidget*>("slblRadioName");
        ASSERT_TRUE(name);
        // geometry() is relative to the parent, so this point fits an event sent to the main
        // window, which has to find the name under it.
        const QPoint at = name->geometry().center();
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, at, main->mapToGlobal(at));
        // sendEvent returns only after the event has been handled, so the hint can be checked
        // straight away without waiting.
        QApplication::sendEvent(main.get(), &help);
        EXPECT_EQ(QToolTip::isVisible(), on) << "ShowHint=" << on;
        QToolTip::hideText();
        main.reset();
    }
}

TEST_F(MainWindowTest, LanguageMenuSwitchesTextsAndTree)
{
    // Written in capitals: the menu ticks it, choosing it still switches.
    dir.Write("User.ini", "[Language]\nCurLng=ENG\n");
    Start();
    QMenu* menu = main->findChild<QMenu*>("pmMainMenu");
    QMenu* languages = main->findChild<QMenu*>("nLanguage");
    ASSERT_TRUE(menu && languages);
    EXPECT_EQ(main->PlayList()->windowTitle().toStdString(), "Sorvel - Play List");
    // Stands for the user opening the menu. The codes and the entries are in the same order, so
    // entry 0 is chs and entry 1 is eng.
    emit menu->aboutToShow();
    ASSERT_EQ(main->LanguageCodes(), (std::vector<std::string>{"chs", "eng"}));
    ASSERT_EQ(languages->actions().size(), 2);
    EXPECT_FALSE(languages->actions()[0]->isChecked());
    EXPECT_TRUE(languages->actions()[1]->isChecked());

    languages->actions()[1]->trigger();
    // Choosing the ticked entry replaces the stored spelling "ENG" with the file's own "eng".
    EXPECT_EQ(CurrentLanguage, "eng");
    EXPECT_FALSE(Logged("data job")) << "the English tree has stations";

    languages->actions()[0]->trigger();
    EXPECT_EQ(CurrentLanguage, "chs");
    EXPECT_EQ(main->windowTitle().toStdString(), "Sorvel 网络收音机");
    EXPECT_EQ(main->PlayList()->windowTitle().toStdString(), "Sorvel - 播放列表");
    EXPECT_EQ(main->findChild<QAction*>("nAlwaysOnTop")->text().toStdString(), "总在最前(&O)")
        << "the pop-up menu is translated with its window";
    // The numbers in [Strings] start at 1 and UIStr at 0, so string 35 is UIStr[34].
    EXPECT_EQ(UIStr[34], "已停止");
    // No station tree in the new language's data folder: fetch the station data at once.
    EXPECT_TRUE(Logged("data job"));
    // Starting the job also tells the scheduler, so the last check is now, to within 2 seconds.
    EXPECT_NEAR((NowLocal() - scheduler_->LastUpdateCheck) * 86400, 0, 2);
    // Stored only at close.
    EXPECT_EQ(IniFile(GetUserIniFileName()).ReadString("Language", "CurLng", ""), "ENG");
    main->close();
    EXPECT_EQ(IniFile(GetUserIniFileName()).ReadString("Language", "CurLng", ""), "chs");
}

// The main window's entries to the options dialog and the task editor: one of each, kept.
TEST_F(MainWindowTest, OptionsAndTaskEditorOpenFromTheMainWindow)
{
    Start();
    ShowOptionsDialog(*main, opPlayer);  // the Use Proxy command's page
    auto* options = main->findChild<TfrmOptions*>("frmOptions");
    ASSERT_TRUE(options);
    EXPECT_TRUE(options->isVisible());
    auto* pages = options->findChild<QTabWidget*>("pgcOptions");
    EXPECT_EQ(pages->currentIndex(), opPlayer);
    // A second request reuses the dialog and only changes its page, so the pages pointer taken
    // above is still good.
    ShowOptionsDialog(*main, opHotkeys);
    EXPECT_EQ(main->findChildren<TfrmOptions*>().size(), 1);
    EXPECT_EQ(pages->currentIndex(), opHotkeys);

    // OK: the running program takes the change up at once.
    ASSERT_TRUE(tray_->shown);
    // The click toggles the box, so it turns the icon off only because the box starts out ticked;
    // the check above makes sure the icon is on.
    options->findChild<QCheckBox*>("chkTrayIconVisible")->click();
    options->btnOkClick();
    EXPECT_FALSE(tray_->shown);
    // The settings held by the window change together with the tray, so closing later saves the
    // new choice.
    EXPECT_FALSE(main->Logic().Settings().Options.TrayIconVisible);

    ShowTaskEditor(*main);
    ShowTaskEditor(*main);
    EXPECT_EQ(main->findChildren<TfrmTask*>().size(), 1);
    EXPECT_TRUE(main->findChild<TfrmTask*>("frmTask")->isVisible());
}

}  // namespace
