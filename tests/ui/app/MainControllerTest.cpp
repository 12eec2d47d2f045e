// The main window's logic without a window: its creation over a program folder, the close that
// takes the player down in its fixed order, the controller's settings loaded into and saved from
// the controller itself, volume and mute pushed to the window, and the language switch. The
// window, the playlist window and the later services are fakes writing into one log; the
// controller is the real one over fake engines.
#include "ui/hotkeys/MainHotkeyCommands.h"
#include "ui/main/MainController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "platform/IniFile.h"
#include "support/TempDir.h"
#include "ui/app/FakeMainView.h"
#include "ui/controller/ControllerFakes.h"

using namespace sorvel;
using sorvel::test::TempDir;

namespace {

using test::Log;

// Only saving and drops are logged. Visibility and bounds are plain fields, so the logic's changes
// to them can be checked without adding entries to the exact log comparisons.
class FakeListWindow final : public IPlayListWindow {
public:
    explicit FakeListWindow(Log& log) : log_(log) {}
    // The returned count decides whether the logic fetches station data: with the default 5 it
    // does not, with 0 a language switch starts the data job.
    int ReloadTree(int, int) override { return stations; }
    void SaveTree() override { log_.push_back("tree save"); }
    int PlayNext(int) override { return 0; }
    void GetPlayingNodeIndex(int& root, int& node) const override { root = node = -1; }
    bool IsTreeVisible() const override { return true; }
    void SetTreeVisible(bool) override {}
    bool GetClickMode() const override { return true; }
    void SetClickMode(bool) override {}
    TBounds Bounds() const override { return bounds; }
    void SetBounds(const TBounds& b) override { bounds = b; }
    TBounds OuterBounds() const override { return bounds; }
    TBounds ContentBounds() const override { return bounds; }
    bool IsShown() const override { return shown; }
    void SetShown(bool on) override { shown = on; }
    void DropData(const TDroppedData& d) override { log_.push_back("list drop " + d.URL); }

    int stations = 5;
    TBounds bounds;
    bool shown = false;

private:
    Log& log_;
};

// A second base for the fakes, which inherit its constructor and so need none of their own. They
// all append to the one log, and that is what makes the order of calls across different services
// checkable.
struct Logger {
    explicit Logger(Log& log) : log(log) {}
    Log& log;
};

struct FakeHotkeys : IHotkeyService, Logger {
    using Logger::Logger;
    void LoadHotkeys() override {}
    void SaveHotkeys() override { log.push_back("hotkeys save"); }
    void RegisterHotkeys() override { log.push_back("hotkeys register"); }
    void UnregisterHotkeys() override { log.push_back("hotkeys unregister"); }
};

struct FakeTalkingClock : ITalkingClock, Logger {
    using Logger::Logger;
    void SpeakTime() override { log.push_back("clock speak"); }
    void SpeakTime(TDateTime) override { log.push_back("clock speak"); }
    void TalkingClockCommand() override { log.push_back("clock command"); }
    void MuteCommand(bool mute) override { log.push_back(mute ? "clock mute" : "clock unmute"); }
    void Stop() override { log.push_back("clock stop"); }
};

struct FakeTray : NullTrayService, Logger {
    using Logger::Logger;
    void Shutdown() override { log.push_back("tray shutdown"); }
    void SetVisible(bool on) override
    {
        visible = on;
        log.push_back(on ? "tray shown" : "tray hidden");
    }
    // Being switched on is not enough: the desktop must have a tray as well. Clearing available
    // lets a test take the tray away while the option stays on.
    bool IsShown() const override { return visible && available; }
    bool visible = false;
    bool available = true;  // the desktop has a tray
};

// The close dialog: answers with its choice, or cancels.
struct FakeDialogs : NullMainDialogs {
    // A cancelled dialog returns false and leaves both reference arguments untouched, so the
    // caller's stored values stay as they were. The question is counted in either case.
    bool AskCloseChoice(bool& notShow, bool& toTray) override
    {
        ++asked;
        if (!answer) return false;
        notShow = answerNotShow;
        toTray = answerToTray;
        return true;
    }
    bool answer = true, answerNotShow = false, answerToTray = false;
    int asked = 0;
};

struct FakeRecorder : NullRecorderService, Logger {
    using Logger::Logger;
    void StartRecording(const std::string&) override { log.push_back("recording start"); }
    void StopRecording() override { log.push_back("recording stop"); }
};

struct FakeStationTools : IStationTools, Logger {
    using Logger::Logger;
    void StopTools() override { log.push_back("tools stop"); }
};

struct FakeUpdates : NullUpdateService, Logger {
    using Logger::Logger;
    void StartDataJob() override { log.push_back("data job"); }
    // Answers at once with the source it was offered, as a user who accepts it would, so the job
    // that follows carries the same name.
    std::optional<std::string> AskSource(const std::string& source) override
    {
        log.push_back("ask " + source);
        return source;
    }
    void StartJob(const std::string& source) override { log.push_back("job " + source); }
};

struct FakeScheduler : IScheduler, Logger {
    using Logger::Logger;
    void Start(TDateTime) override { log.push_back("scheduler start"); }
    void DataJobStarted(TDateTime) override { log.push_back("scheduler data job"); }
    // Ticks are counted and not logged, so the log after a timer tick holds the notices' entry
    // alone.
    void Tick() override { ++ticks; }
    int ticks = 0;
};

struct FakeUpdateResults : NullUpdateResultsService, Logger {
    using Logger::Logger;
    void Tick() override { log.push_back("notices tick"); }
    void MainWindowShown() override { log.push_back("notices: shown"); }
    void CloseDown() override { log.push_back("update results close"); }
};

// Keeps the handler it is given so that a test can make a drop by calling onDrop. The name tells
// the main window's target from the playlist's in the log.
struct FakeDropTarget : IUrlDropTarget, Logger {
    FakeDropTarget(Log& log, std::string name) : Logger(log), name(std::move(name)) {}
    void Register(std::function<void(const TDroppedData&)> f) override { onDrop = std::move(f); }
    void Unregister() override { log.push_back(name + " drop unregister"); }
    std::string name;
    std::function<void(const TDroppedData&)> onDrop;
};

struct FakeLocalList : NullLocalPlayList, Logger {
    using Logger::Logger;
    void SaveMusicList() override { log.push_back("music save"); }
};

// Hands the controller's volume and mute to the main logic, as the program's display does.
struct VolumeDisplay : NullVideoDisplay {
    // Null until SetUp sets it; volume reports that come before then are dropped.
    TMainController* logic = nullptr;
    void ShowVolume(int volume, bool mute) override
    {
        if (logic) logic->VolumeChanged(volume, mute);
    }
};

class MainControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetAppPathForTesting(dir.Path());
        // Keys in the file are one above the index in UIStr: key 35 is read into UIStr[34], which
        // is why the tests show state 34 and expect "Stopped".
        dir.Write("Language/eng.ini", "[Info]\nLanguage=English\n[Strings]\n35=Stopped\n");
        dir.Write("Language/chs.ini", "[Info]\nLanguage=Chinese\n[Strings]\n35=Stopped (chs)\n");
        // The display goes to the rig before Make, and gets its logic pointer only afterwards.
        rig.display = &display;
        rig.Make();
        display.logic = &logic;
    }
    void TearDown() override
    {
        // The language and its strings are globals that outlive the test, so they are put back to
        // English while the folder with the language files still exists.
        CurrentLanguage = "eng";
        LoadLanguageStrings();
        GlobalRegistry.reset();
    }

    // The fakes must be in place before FormCreate, which already registers hotkeys, starts the
    // scheduler and hooks up the drop targets. Calling this without a User.ini starts on the
    // defaults.
    void Start()
    {
        TMainServices& s = logic.Services();
        s.Hotkeys = std::make_unique<FakeHotkeys>(log);
        auto tray = std::make_unique<FakeTray>(log);
        // The plain pointer is taken before ownership moves to the services. It stays valid only
        // as long as that service is not replaced.
        tray_ = tray.get();
        s.Tray = std::move(tray);
        auto dialogs = std::make_unique<FakeDialogs>();
        dialogs_ = dialogs.get();
        s.Dialogs = std::move(dialogs);
        s.Recorder = std::make_unique<FakeRecorder>(log);
        s.StationTools = std::make_unique<FakeStationTools>(log);
        s.Updates = std::make_unique<FakeUpdates>(log);
        auto scheduler = std::make_unique<FakeScheduler>(log);
        scheduler_ = scheduler.get();
        s.Scheduler = std::move(scheduler);
        auto mainDrop = std::make_unique<FakeDropTarget>(log, "main");
        mainDrop_ = mainDrop.get();
        s.MainDropTarget = std::move(mainDrop);
        s.PlayListDropTarget = std::make_unique<FakeDropTarget>(log, "list");
        s.LocalList = std::make_unique<FakeLocalList>(log);
        s.TalkingClock = std::make_unique<FakeTalkingClock>(log);
        s.UpdateResults = std::make_unique<FakeUpdateResults>(log);
        logic.FormCreate();
    }

    bool Logged(const std::string& event) const
    {
        return std::find(log.begin(), log.end(), event) != log.end();
    }

    // Declaration order counts: the log comes before the fakes that hold a reference to it, and
    // the logic comes last, so it is destroyed before the view and windows it works on.
    TempDir dir;
    Log log;
    test::ControllerRig rig;
    VolumeDisplay display;
    FakeListWindow list{log};
    // rig.ctrl is looked up when the logic asks for its partners, not when the view is built, so
    // it is the controller SetUp prepared.
    test::FakeMainView view{log, [this] { return TMainPartnerRefs{&list, rig.ctrl.get()}; }};
    TMainController logic{view};
    FakeScheduler* scheduler_ = nullptr;
    FakeDropTarget* mainDrop_ = nullptr;
    FakeTray* tray_ = nullptr;
    FakeDialogs* dialogs_ = nullptr;
};

TEST_F(MainControllerTest, CreationLoadsTheControllersOwnSettingsAndShowsTheWindows)
{
    // The values must end up in the controller's own Options and volume; the logic keeps no second
    // copy that these checks would accept.
    dir.Write("User.ini",
              "[Language]\nCurLng=eng\n[Player]\nVolume=30\n"
              "[Options]\nReconnect=0\nRetryNum=5\nRetryDelay=8\nVideoFormVisible=0\n"
              "[frmPlayList]\nVisible=0\n");
    Start();
    EXPECT_FALSE(rig.ctrl->Options.Reconnect);
    EXPECT_EQ(rig.ctrl->Options.RetryNum, 5);
    EXPECT_EQ(rig.ctrl->Options.RetryDelay, 8);
    EXPECT_FALSE(rig.ctrl->Options.VideoFormVisible);
    EXPECT_EQ(rig.ctrl->Volume(), 30);
    EXPECT_EQ(view.volume, 30) << "the window shows the loaded volume";
    EXPECT_TRUE(view.shown);
    EXPECT_FALSE(list.shown);
    EXPECT_TRUE(Logged("hotkeys register"));
    EXPECT_TRUE(Logged("scheduler start"));
    EXPECT_TRUE(Logged("timer on"));
    EXPECT_FALSE(Logged("data job")) << "the tree has stations";

    log.clear();
    logic.tmrCheckTimer();
    EXPECT_EQ(scheduler_->ticks, 1) << "the tick is the scheduler's";
    EXPECT_EQ(log, Log{"notices tick"}) << "and the notices' countdowns";
    // The log was cleared after Start, so the entry looked for below can come only from this Hide
    // and Show.
    logic.nHideClick();
    logic.nShowClick();
    EXPECT_TRUE(Logged("notices: shown")) << "the next notice follows the Show command";
}

TEST_F(MainControllerTest, VolumeAndMuteArePushedToTheWindow)
{
    dir.Write("User.ini", "[Language]\nCurLng=eng\n");
    Start();
    // The change is made on the controller and must come back through the display's ShowVolume and
    // the logic's VolumeChanged before the view has it.
    rig.ctrl->SetMute(true);  // say, from another window
    EXPECT_TRUE(view.mute);
    logic.nMuteClick();
    EXPECT_FALSE(view.mute);
    rig.ctrl->SetVolume(40);
    EXPECT_EQ(view.volume, 40);
    // The argument is a difference, not a level: 40 + 10 gives 50, and the next call's 50 + 100 is
    // held at 100.
    logic.ChangeVolume(10);
    EXPECT_EQ(rig.ctrl->Volume(), 50);
    EXPECT_EQ(view.volume, 50);
    logic.ChangeVolume(100);
    EXPECT_EQ(view.volume, 100) << "kept within range";
}

TEST_F(MainControllerTest, CloseTakesThePlayerDownInOrderAndSavesTheControllersSettings)
{
    dir.Write("User.ini", "[Language]\nCurLng=eng\n");
    Start();
    // Changed on the controller directly, with the logic not told. They reach User.ini only if
    // closing reads them back from the controller.
    rig.ctrl->Options.RetryNum = 7;
    rig.ctrl->Options.Reconnect = false;
    // Drops the start's own entries, since the whole log is compared below.
    log.clear();
    logic.CloseDown();
    logic.CloseDown();  // once only

    const Log expected{"clock stop",  // while the player it may have muted exists
                       "video close",        "update results close", "timer off",
                       "hotkeys unregister", "main drop unregister", "list drop unregister",
                       "recording stop",     "tools stop",           "music save",
                       "tree save",          "hotkeys save",         "tray shutdown"};
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(view.shown);
    EXPECT_FALSE(list.shown);
    // Opened only after the close, so it reads what was saved and not the file written at the top.
    const IniFile user(GetUserIniFileName());
    EXPECT_EQ(user.ReadString("Options", "RetryNum", ""), "7");
    EXPECT_EQ(user.ReadString("Options", "Reconnect", ""), "0");
    EXPECT_EQ(user.ReadString("Language", "CurLng", ""), "eng");
}

TEST_F(MainControllerTest, HotkeyCommandsStepTheVolumeAndTellTheClockOfMute)
{
    dir.Write("User.ini", "[Language]\nCurLng=eng\n[Player]\nVolume=50\n");
    Start();
    log.clear();
    // The first click mutes and the second unmutes, and the clock hears of each. The log is
    // compared whole, so muting may not write anything else.
    logic.nMuteClick();
    logic.nMuteClick();
    logic.nTalkingClockClick();
    EXPECT_EQ(log, (Log{"clock mute", "clock unmute", "clock command"}));
    // One step is 100 divided by SkinStepNum in whole numbers: 40 gives 2, so 50 becomes 52. With
    // 3 the step is 33, and 52 becomes 19.
    logic.SkinStepNum = 40;
    logic.nIncVolClick();
    EXPECT_EQ(rig.ctrl->Volume(), 52) << "100 div 40";
    logic.SkinStepNum = 3;
    logic.nDecVolClick();
    EXPECT_EQ(rig.ctrl->Volume(), 19);
    // The ends hold.
    for (int i = 0; i < 3; ++i) logic.nDecVolClick();
    EXPECT_EQ(rig.ctrl->Volume(), 0);
    for (int i = 0; i < 5; ++i) logic.nIncVolClick();
    EXPECT_EQ(rig.ctrl->Volume(), 100);
}

// The hotkeys' rows reach the recorder, Hide All and the channels.
TEST_F(MainControllerTest, HotkeysReachRecordingHideAllAndChannels)
{
    dir.Write("User.ini", "[Language]\nCurLng=eng\n");
    Start();
    // Page moves are recorded as -1 and -2, which cannot be mistaken for the channel labels 0 to
    // 9.
    struct Channels : NullChannelService {
        void SelectChannel(int label) override { calls.push_back(label); }
        void PreviousChannelPage() override { calls.push_back(-1); }
        void NextChannelPage() override { calls.push_back(-2); }
        std::vector<int> calls;
    };
    // Replaced after Start, so the logic has to fetch the service at each command and not keep the
    // one it was created with. The reference stays good because moving the pointer does not move
    // the object.
    auto owned = std::make_unique<Channels>();
    Channels& channels = *owned;
    logic.Services().Channels = std::move(owned);
    TMainHotkeyCommands keys(logic);
    // Labels count from 0 in keyboard order: key 1 is label 0, key 9 is label 8, and key 0 comes
    // last as label 9.
    for (const int row : {int(hkNum1), int(hkNum9), int(hkNum0), int(hkPageUp), int(hkPageDown)})
        keys.RunHotkey(row, false);
    EXPECT_EQ(channels.calls, (std::vector<int>{0, 8, 9, -1, -2}));
    log.clear();
    keys.RunHotkey(hkRecord, false);
    EXPECT_EQ(log, Log{"recording start"});
    // The same hotkey works both ways: the first press hides all, the second brings all back.
    keys.RunHotkey(hkHideAll, false);
    EXPECT_TRUE(logic.HiddenAll());
    keys.RunHotkey(hkHideAll, false);
    EXPECT_FALSE(logic.HiddenAll());
}

// The close button asks (unless told not to), and a cancelled dialog leaves the stored choice
// in charge; hiding to the tray never leaves the program out of reach when there is no tray.
TEST_F(MainControllerTest, CloseCommandActsOnTheChoice)
{
    dir.Write("User.ini", "[Language]\nCurLng=eng\n");
    Start();
    TMainOptions& o = logic.Settings().Options;
    struct Case {
        // The first line of flags is the situation: the stored options, the dialog's reply and
        // whether a tray exists. The second is what must follow from it.
        const char* name;
        bool notShow, toTray, answer, answerToTray, trayAvailable;
        bool asked, closed, hidden, minimized;
    };
    // In the cancelled row the dialog is asked but its answer is not used, so the stored toTray =
    // true hides the window. In the row not asked, answerToTray is true and must have no effect.
    const Case cases[] = {
        {"asked, to tray", false, false, true, true, true, true, false, true, false},
        {"asked, ends", false, true, true, false, true, true, true, false, false},
        {"cancelled: the stored tray choice", false, true, false, false, true, true, false, true,
         false},
        {"not asked, ends", true, false, true, true, true, false, true, false, false},
        {"to tray without a tray: minimised", true, true, true, true, false, false, false, false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // Undoes the hiding left by the row before. The minimised flag is cleared by hand as well,
        // so that a true value afterwards belongs to this row.
        logic.nShowClick();
        view.minimized = false;
        o.NotShowCloseForm = c.notShow;
        o.CloseToTray = c.toTray;
        dialogs_->asked = 0;
        dialogs_->answer = c.answer;
        dialogs_->answerToTray = c.answerToTray;
        tray_->available = c.trayAvailable;
        logic.CloseCommand();
        EXPECT_EQ(dialogs_->asked > 0, c.asked);
        EXPECT_EQ(Logged("close"), c.closed);
        EXPECT_EQ(!view.shown, c.hidden);
        EXPECT_EQ(view.minimized, c.minimized);
        // An accepted answer becomes the stored choice for the next close.
        if (c.answer && c.asked) {
            EXPECT_EQ(o.CloseToTray, c.answerToTray);
        }
        // Without a tray the window is only minimised, yet the logic counts that as hidden too, so
        // that a later Show or restore brings everything back.
        if (!c.closed) {
            EXPECT_TRUE(logic.Hidden());
        }
    }
}

TEST_F(MainControllerTest, HideAllTwiceHidesTheTrayIconThenBringsAllBack)
{
    dir.Write("User.ini", "[Language]\nCurLng=eng\n[Options]\nTrayIconVisible=1\n");
    Start();
    // The icon has to be visible first, or its absence after Hide All would prove nothing.
    ASSERT_TRUE(tray_->visible);
    logic.nHideAllClick();
    EXPECT_TRUE(logic.HiddenAll());
    EXPECT_FALSE(tray_->visible);
    EXPECT_FALSE(view.shown);
    EXPECT_FALSE(list.shown);
    // The second call restores the icon as well as the window, so Hide All must not lose the fact
    // that the icon was on.
    logic.nHideAllClick();
    EXPECT_FALSE(logic.HiddenAll());
    EXPECT_TRUE(tray_->visible);
    EXPECT_TRUE(view.shown);
    EXPECT_FALSE(logic.Hidden());
}

// A skin chosen in the menu shows the windows again when they were hidden.
TEST_F(MainControllerTest, ChosenSkinIsKeptAndShowsTheWindows)
{
    dir.Write("User.ini", "[Language]\nCurLng=eng\n");
    Start();
    // Hidden first, because after a plain start the checks below would hold whether or not the
    // skin choice shows anything.
    logic.nHideClick();
    logic.ApplySkinChoice("daylight");
    EXPECT_EQ(CurrentSkin, "daylight");
    EXPECT_TRUE(view.shown);
    EXPECT_FALSE(logic.Hidden());
}

TEST_F(MainControllerTest, DropsOnTheMainWindowPlayThroughTheController)
{
    dir.Write("User.ini", "[Language]\nCurLng=eng\n");
    Start();
    // Creation must have registered a handler; calling an empty std::function would throw instead
    // of failing the check clearly.
    ASSERT_TRUE(mainDrop_->onDrop);
    const std::vector<std::string> files{dir.Write("a.mp3", "x"), dir.Write("b.mp3", "x")};
    mainDrop_->onDrop({"", "", files});
    rig.Run();
    EXPECT_EQ(rig.playList.items, files);
    EXPECT_EQ(rig.ctrl->CurrentStation, -1) << "the play list plays";

    // A data package opens the manual update with its name; nothing plays it.
    log.clear();
    // The capitals in the extension are deliberate: a package is recognised whatever the case of
    // its ending.
    const std::string package = dir.Write("data.ZIP", "PK");
    mainDrop_->onDrop({"", "", {package}});
    EXPECT_EQ(log, (Log{"ask " + package, "job " + package}));
    // The list still holds the two music files, so the package was neither added nor put in their
    // place.
    EXPECT_EQ(rig.playList.items, files);
}

TEST_F(MainControllerTest, WindowsOpenInsideTheWorkAreaAndComeBackOnScreen)
{
    struct Case {
        const char* places;  // User.ini's
        TBounds workArea;
    };
    // An empty places text means a first start, where the logic chooses the layout itself. The
    // last case has saved places that no longer fit: with its frame the playlist would end at 683
    // + 822 + 4 = 1509 on a screen 1366 wide.
    const Case cases[] = {
        {"", {0, 0, 1366, 728}},  // first start on a small screen with a panel
        {"", {0, 0, 1600, 1000}},
        {"", {0, 27, 1920, 1053}},
        // Saved by an earlier start: the main window's left part and the playlist's close
        // button off the screen.
        {"[frmMain]\nLeft=-109\nTop=281\n[frmPlayList]\nLeft=683\nTop=281\nWidth=822\n"
         "Height=420\n",
         {0, 0, 1366, 728}},
    };
    dir.Write("User.ini", "[Language]\nCurLng=eng\n");
    Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.places);
        dir.Write("User.ini", std::string("[Language]\nCurLng=eng\n") + c.places);
        view.workArea = c.workArea;
        view.frame = {2, 32, 2, 2};
        view.bounds = {0, 0, 796, 166};  // the plain window with its frame
        // Cleared so that the playlist's place from the case before cannot pass for this one's.
        list.bounds = {};
        // Start ran once, before the loop; loading the settings again is what places the windows
        // for each case.
        logic.LoadSettings();
        const TBounds& a = c.workArea;
        const TBounds& m = view.bounds;
        // The playlist's bounds exclude its frame, so the margins are added: 2 + 2 across and 32 +
        // 2 down.
        const TBounds l{list.bounds.Left, list.bounds.Top, list.bounds.Width + 4,
                        list.bounds.Height + 34};
        EXPECT_GE(m.Left, a.Left);
        EXPECT_GE(m.Top, a.Top);
        EXPECT_LE(l.Right(), a.Right()) << "the playlist's close button";
        // Saved places only have to be reachable and may overlap. On a first start both windows
        // must fit side by side: with 1366 across and 796 taken by the main window, at most 570 is
        // left for the playlist and its frame.
        if (std::string(c.places).empty()) {
            EXPECT_GE(l.Left, m.Right()) << "beside the main window, not over it";
            EXPECT_EQ(m.Top, l.Top) << "top-aligned";
            EXPECT_LE(l.Bottom(), a.Bottom());
        }
    }
}

TEST_F(MainControllerTest, RestoringTheHiddenMainWindowIsShow)
{
    dir.Write("User.ini", "[Language]\nCurLng=eng\n");
    Start();
    // With no tray icon to click, hiding the window completely would leave no way back to it.
    tray_->available = false;
    ASSERT_TRUE(list.shown);
    logic.nHideClick();
    EXPECT_TRUE(view.minimized) << "no tray icon: only minimised";
    EXPECT_FALSE(list.shown);
    EXPECT_TRUE(view.offersShow);

    logic.MainWindowRestored();  // from the taskbar
    EXPECT_TRUE(list.shown);
    EXPECT_FALSE(view.offersShow) << "the menu offers Hide again";

    // Restored without a Hide before it (minimised by the window system): nothing more.
    logic.nShowTreeClick();
    ASSERT_FALSE(list.shown);
    logic.MainWindowRestored();
    EXPECT_FALSE(list.shown) << "the user's own choice stays";
}

TEST_F(MainControllerTest, LanguageSwitchRewritesTheStateText)
{
    dir.Write("User.ini", "[Language]\nCurLng=eng\n");
    Start();
    // The logic has to remember the state's number and not its text, or it could not write the
    // same state again in another language.
    logic.ShowState(34);
    EXPECT_EQ(view.stateText, "Stopped");
    logic.SwitchLanguage("chs");
    EXPECT_EQ(view.stateText, "Stopped (chs)");
    logic.ShowState(41, "(50%)");
    logic.SwitchLanguage("eng");
    // The text added to a state survives the switch and is joined on without a space. The test's
    // language files hold only key 35, so the expected text is taken from UIStr itself.
    EXPECT_EQ(view.stateText, UIStr[41] + "(50%)");
}

TEST_F(MainControllerTest, LanguageSwitchTranslatesAndFetchesDataForAnEmptyTree)
{
    dir.Write("User.ini", "[Language]\nCurLng=eng\n");
    Start();
    log.clear();
    // Choosing the current language returns early, so the windows are not even translated again.
    logic.SwitchLanguage("eng");
    EXPECT_TRUE(log.empty()) << "the current language: nothing to do";

    list.stations = 0;
    logic.SwitchLanguage("chs");
    EXPECT_EQ(CurrentLanguage, "chs");
    EXPECT_EQ(UIStr[34], "Stopped (chs)");
    // The scheduler is told of the data job before the job itself starts.
    const Log expected{"translate all", "scheduler data job", "data job"};
    EXPECT_EQ(log, expected);
}

TEST_F(MainControllerTest, OptionsChangedInTheDialogAreAppliedAgain)
{
    Start();
    log.clear();
    logic.Settings().Options.TrayIconVisible = false;
    logic.Settings().Options.EnabledHotkeys = true;
    logic.ReapplyOptions();
    // Old hotkeys are released before new ones are taken, so applying the options repeatedly does
    // not register them twice.
    EXPECT_EQ(log, (Log{"tray hidden", "hotkeys unregister", "hotkeys register"}));
    log.clear();
    logic.Settings().Options.EnabledHotkeys = false;
    logic.ReapplyOptions();
    // The tray entry appears again although that option did not change: every call applies all of
    // them.
    EXPECT_EQ(log, (Log{"tray hidden", "hotkeys unregister"})) << "switched off, none are taken";
}

}  // namespace
