// The main window's handling of the update jobs' reports, its notices and the bulletin's phases,
// without a display.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "network/UpdateThreadUnit.h"
#include "support/TempDir.h"
#include "ui/notices/BulletinLogic.h"
#include "ui/notices/NoticeBoard.h"
#include "ui/notices/UpdateResults.h"

using namespace sorvel;

namespace {

// Records what the logic asks of the windows, one line a call.
class FakeUpdateUI final : public IUpdateResultsUI {
public:
    // Requests are recorded in order, so a test checks their sequence as well as their number.
    // Questions such as TreeNodeCount leave no line.
    std::vector<std::string> calls;
    bool trayVisible = false;
    bool autoUpdate = false;
    // Ten nodes stand for a filled tree. The case with one node counts as empty and makes current
    // data reload it.
    int treeNodes = 10;
    bool newProgram = false;

    bool TrayIconVisible() const override { return trayVisible; }
    bool AutoUpdate() const override { return autoUpdate; }
    void ShowBalloon(const std::string& text) override { calls.push_back("balloon: " + text); }
    void ShowInfo(const std::string& text) override { calls.push_back("info: " + text); }
    void ReloadTree() override { calls.push_back("reload tree"); }
    int TreeNodeCount() const override { return treeNodes; }
    void SaveTree() override { calls.push_back("save tree"); }
    void ClearUpdateMark() override { calls.push_back("clear mark"); }
    void StartJob(uint8_t mode, bool force) override
    {
        // to_string takes the mode as an integer, so the line reads "job 2" and not a control
        // character.
        calls.push_back("job " + std::to_string(mode) + (force ? " forced" : ""));
    }
    void DataJobStarted() override { calls.push_back("check counts from now"); }
    bool IsNewProgramReady() override { return newProgram; }
    std::string RunningProgramVersion() override { return "1.0.0.1"; }
    std::string StagedProgramVersion() override { return "1.2.0.0"; }
    void InstallProgramUpdate(bool mandatory) override
    {
        calls.push_back(mandatory ? "install, mandatory" : "install, ask");
    }
    void SetVersionCaption(const std::string& caption) override
    {
        calls.push_back("label: " + caption);
    }
    void OpenURL(const std::string& url) override { calls.push_back("open " + url); }
    void ShowBulletin(int mode, const std::string& url, const std::string& params) override
    {
        calls.push_back("bulletin " + std::to_string(mode) + " " + url + " " + params);
    }
    void CloseBulletin() override { calls.push_back("close bulletin"); }
};

// Stands in for the info bar. It reports no loads by itself: a test calls NoticeDocumentComplete
// or NoticeNavigateError on the board to play the page's part.
class FakeNoticeView final : public INoticeView {
public:
    std::vector<std::string> calls;
    bool pane = false;
    bool picture = false;
    std::vector<int> randoms;  // answers of Random, in turn; 0 when used up
    int trimIn = 0;            // the working-set countdown last asked for

    void NavigatePane(const std::string& url) override
    {
        // Once navigated, the pane exists for the rest of the test, parked or not.
        pane = true;
        calls.push_back("navigate " + url);
    }
    bool PaneExists() const override { return pane; }
    void ParkPane() override { calls.push_back("park"); }
    void MovePaneIntoPlace() override { calls.push_back("pane in place"); }
    // The file is not opened and success is always returned, so a missing picture has to be
    // noticed by the board before it calls here.
    bool ShowPicture(const std::string& file) override
    {
        picture = true;
        calls.push_back("picture " + ExtractFileNameOf(file));
        return true;
    }
    bool HasPicture() const override { return picture; }
    void OpenURL(const std::string& url) override { calls.push_back("open " + url); }
    void TrimWorkingSetIn(int ticks) override { trimIn = ticks; }
    int Random(int n) override
    {
        int r = 0;
        if (!randoms.empty()) {
            r = randoms.front();
            randoms.erase(randoms.begin());
        }
        // A draw has to lie from 0 to n - 1. The check fails if the board asks for a smaller range
        // than the test's scripted draw expects.
        EXPECT_LT(r, n);
        return r;
    }
    static std::string ExtractFileNameOf(const std::string& f)
    {
        // The folder is a temporary one that changes from run to run, so just the name goes into
        // the record.
        return std::filesystem::path(f).filename().string();
    }
};

// The board keeps a reference to its view, and the results keep references to the ui and the
// board. The order of the members makes each exist before it is handed on.
struct UpdateResultsTest : testing::Test {
    FakeUpdateUI ui;
    FakeNoticeView noticeView;
    TNoticeBoard notices{noticeView};
    TUpdateResults results{ui, notices};

    UpdateResultsTest()
    {
        CurrentLanguage = "eng";
        UIStr = {};
        // The texts are global and may hold what an earlier test loaded. Setting them to the
        // defaults lets the cases compare whole English sentences.
        for (int i = 0; i < UIStrCount; ++i) UIStr[i] = UIStrDefaults[i];
    }
};

}  // namespace

TEST_F(UpdateResultsTest, EveryModeAndStatus)
{
    const std::string failed = "The update failed.",
                      latestData = "You already have the latest data.";
    // One row is one report: the job's mode, its outcome and record, the state of the program at
    // that moment, and the exact calls expected, in order.
    struct Case {
        const char* name;
        uint8_t mode, status;
        TUpdateFileRec info;
        bool reporting, tray, newProgram, autoUpdate;
        int treeNodes;
        std::vector<std::string> calls;
    };
    const TUpdateFileRec none;
    const TUpdateFileRec data{0, "2026-12-01", ""};
    const std::vector<std::string> nothing;
    // Messages go to a balloon when the tray icon shows and to a box otherwise, except in the two
    // cases marked "always". Without reporting, failures and "nothing new" stay silent for data
    // and program, but new data is told. For the program the staged copy decides, not usDone or
    // usCurrent: with usDone and nothing staged the user is told he has the latest version, with
    // usCurrent and a staged copy it is installed.
    const Case cases[] = {
        // Station data.
        {"data failed, automatic", umData, usFailed, none, false, false, false, false, 10, nothing},
        {"data failed, asked for",
         umData,
         usFailed,
         none,
         true,
         false,
         false,
         false,
         10,
         {"info: " + failed}},
        {"data failed, asked for, tray shows",
         umData,
         usFailed,
         none,
         true,
         true,
         false,
         false,
         10,
         {"balloon: " + failed}},
        {"new data is told even when nobody asked",
         umData,
         usDone,
         data,
         false,
         false,
         false,
         false,
         10,
         {"reload tree", "info: The station data has been updated to 2026-12-01."}},
        {"new data, tray shows",
         umData,
         usDone,
         data,
         false,
         true,
         false,
         false,
         10,
         {"reload tree", "balloon: The station data has been updated to 2026-12-01."}},
        {"data current, automatic", umData, usCurrent, none, false, false, false, false, 10,
         nothing},
        {"data current with an empty tree reloads it",
         umData,
         usCurrent,
         none,
         false,
         false,
         false,
         false,
         1,
         {"reload tree"}},
        {"data current, asked for",
         umData,
         usCurrent,
         none,
         true,
         false,
         false,
         false,
         10,
         {"info: " + latestData}},
        // The program.
        {"program failed, automatic", umProgram, usFailed, none, false, false, false, false, 10,
         nothing},
        {"program failed, asked for",
         umProgram,
         usFailed,
         none,
         true,
         false,
         false,
         false,
         10,
         {"info: " + failed}},
        {"nothing staged, automatic", umProgram, usCurrent, none, false, false, false, false, 10,
         nothing},
        {"nothing staged, asked for: always a balloon",
         umProgram,
         usDone,
         none,
         true,
         false,
         false,
         false,
         10,
         {"balloon: You already have the latest version of Sorvel (1.0.0.1)."}},
        {"staged, asked for: offered",
         umProgram,
         usDone,
         {3, "", ""},
         true,
         false,
         true,
         false,
         10,
         {"install, ask"}},
        {"staged, [Info] Mode 1: nothing",
         umProgram,
         usDone,
         {1, "", ""},
         false,
         false,
         true,
         false,
         10,
         nothing},
        {"staged, [Info] Mode 2: the upgrade label",
         umProgram,
         usDone,
         {2, "", ""},
         false,
         false,
         true,
         true,
         10,
         {"label: Upgrade to 1.2.0.0"}},
        {"staged, [Info] Mode 3: mandatory",
         umProgram,
         usCurrent,
         {3, "", ""},
         false,
         false,
         true,
         false,
         10,
         {"install, mandatory"}},
        {"staged, other mode with AutoUpdate: offered",
         umProgram,
         usDone,
         {0, "", ""},
         false,
         false,
         true,
         true,
         10,
         {"install, ask"}},
        {"staged, other mode without AutoUpdate: the label",
         umProgram,
         usDone,
         {7, "", ""},
         false,
         false,
         true,
         false,
         10,
         {"label: Upgrade to 1.2.0.0"}},
        // Bulletin, data package, and modes nobody handles.
        {"bulletin",
         umInfo,
         usDone,
         {1, "400,300,10", "http://site/b.html"},
         false,
         false,
         false,
         false,
         10,
         {"bulletin 1 http://site/b.html 400,300,10"}},
        {"data package failed: always a message box",
         umDataPackage,
         usFailed,
         none,
         false,
         true,
         false,
         false,
         10,
         {"clear mark", "info: " + failed}},
        {"data package installed",
         umDataPackage,
         usDone,
         none,
         false,
         false,
         false,
         false,
         10,
         {"reload tree"}},
        {"data package current",
         umDataPackage,
         usCurrent,
         none,
         false,
         false,
         false,
         false,
         10,
         {"reload tree"}},
        {"resource pack", umResPack, usDone, data, true, false, true, true, 1, nothing},
        {"flash pack", umFlashPack, usFailed, data, true, false, true, true, 1, nothing},
        {"mode 12", 12, usDone, data, true, false, true, true, 1, nothing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New objects for each row, so that neither flags nor recorded calls carry over from the
        // one before.
        FakeUpdateUI caseUi;
        FakeNoticeView view;
        TNoticeBoard board(view);
        TUpdateResults r(caseUi, board);
        // Both flags get the row's value, since a row reports one job and the other job's flag has
        // no say in it.
        r.DataReporting = r.ProgramReporting = c.reporting;
        // Both jobs start as running, so the checks below show that a report clears its own job's
        // flag and leaves the other alone. A umData report must end with data false and program
        // true.
        r.DataJobRunning = r.ProgramJobRunning = true;
        caseUi.trayVisible = c.tray;
        caseUi.newProgram = c.newProgram;
        caseUi.autoUpdate = c.autoUpdate;
        caseUi.treeNodes = c.treeNodes;
        r.ThreadsManagerUpdate(c.mode, c.status, c.info);
        EXPECT_EQ(caseUi.calls, c.calls);
        EXPECT_EQ(r.DataJobRunning, c.mode != umData);
        EXPECT_EQ(r.ProgramJobRunning, c.mode != umProgram);
        // A data report asks for the trim in 2 ticks whether it failed or not; 0 means that nobody
        // asked.
        EXPECT_EQ(view.trimIn, c.mode == umData ? 2 : 0);
    }
}

TEST_F(UpdateResultsTest, ManualCommandsReportForTheRestOfTheRun)
{
    results.nUpdateDataClick();
    // The tree is saved before the job starts, as the job may end in a reload of it. The line
    // about the check counts belongs to the data job and is missing from the program's list below.
    EXPECT_EQ(ui.calls,
              (std::vector<std::string>{"save tree", "check counts from now", "job 2 forced"}));
    EXPECT_TRUE(results.DataJobRunning);
    // The report ends the job but leaves DataReporting set, and it is this flag that makes the
    // next report speak.
    results.ThreadsManagerUpdate(umData, usCurrent, {});
    EXPECT_FALSE(results.DataJobRunning);
    ui.calls.clear();
    // A later automatic check still reports that nothing was new.
    results.ThreadsManagerUpdate(umData, usCurrent, {});
    EXPECT_EQ(ui.calls, std::vector<std::string>{"info: You already have the latest data."});

    ui.calls.clear();
    results.nUpdateBinClick();
    // The program's command uses its own pair of flags, so asking for data earlier does not make
    // program reports speak.
    EXPECT_EQ(ui.calls, (std::vector<std::string>{"save tree", "job 4 forced"}));
    EXPECT_TRUE(results.ProgramJobRunning && results.ProgramReporting);
}

TEST_F(UpdateResultsTest, TheVersionLabelOffersTheStagedProgramElseOpensTheSite)
{
    WebSiteUrl = "http://sorvel.example";
    // With nothing staged the click goes to the site. The staged copy is looked for at the click,
    // so changing newProgram is enough to turn the second click into an offer.
    results.lblVersionClick();
    ui.newProgram = true;
    results.lblVersionClick();
    EXPECT_EQ(ui.calls, (std::vector<std::string>{"open http://sorvel.example", "install, ask"}));
}

TEST_F(UpdateResultsTest, ReportsAfterTheCloseAreDropped)
{
    // CloseDown closes the bulletin itself, once. That call is the one line left in the record
    // after the three reports.
    results.CloseDown();
    results.ThreadsManagerUpdate(umData, usDone, {0, "x", ""});
    results.ThreadsManagerUpdate(umInfo, usDone, {1, "", "http://b"});
    results.ThreadsManagerUpdate(umNotices, usDone, {1, "", "Uhttp://n\t"});
    EXPECT_EQ(ui.calls, std::vector<std::string>{"close bulletin"});
    // The dropped notice report did not reach the board either, so a later tick has nothing to
    // show.
    EXPECT_EQ(notices.NoticeCount(), 0);
    // The bulletin window's end trims the working set a second later.
    ui.OnBulletinDestroyed();
    // TUpdateResults put this handler on the ui, and it still works after CloseDown: a window may
    // end after the reports have stopped.
    EXPECT_EQ(noticeView.trimIn, 1);
}

// ---- notices ----

namespace {

// The board is driven by hand, one Tick for one second, and the results object is there to pass
// reports on to it as the program does.
struct NoticeTest : testing::Test {
    test::TempDir dir;
    FakeNoticeView view;
    TNoticeBoard board{view};
    FakeUpdateUI ui;
    TUpdateResults results{ui, board};

    NoticeTest()
    {
        // The cache folder follows from the application path, so the path is set first and
        // pictures land in the temporary directory.
        SetAppPathForTesting(dir.Path());
        std::filesystem::create_directories(GetCachePath());
    }
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i) board.Tick();
    }
    // The board needs the file to exist under the notice's number. Its content is no real picture,
    // which does no harm because the fake view does not decode it.
    void CachePicture(int k) { test::WriteBytes(GetCachePath() + std::to_string(k), "jpeg"); }
};

}  // namespace

TEST_F(NoticeTest, APageNoticeLoadsParkedAndMovesIntoPlaceThreeSecondsAfterLoading)
{
    results.ThreadsManagerUpdate(umNotices, usDone, {1, "", "Uhttp://ads.example/a.html\t"});
    // A new list starts the countdown at 1, so the very next tick shows the first notice.
    EXPECT_EQ(board.NoticeCountdown, 1);
    board.Tick();
    EXPECT_EQ(view.calls, std::vector<std::string>{"navigate http://ads.example/a.html"});
    // The trim is put off for 15 ticks while the page loads. The finished load brings it down to 3
    // and the move into place to 2, each request replacing the last.
    EXPECT_EQ(view.trimIn, 15);
    board.NoticeDocumentComplete();
    EXPECT_EQ(view.trimIn, 3);
    // The load set the countdown to 3: two ticks leave 1, and the tick after the check reaches 0
    // and moves the pane.
    Ticks(2);
    EXPECT_EQ(view.calls.size(), 1u) << "still parked";
    board.Tick();
    EXPECT_EQ(view.calls.back(), "pane in place");
    EXPECT_EQ(view.trimIn, 2);
    // The Show command 5 seconds later keeps the single notice as it is.
    view.calls.clear();
    board.MainWindowShown();
    // Six ticks go past the fifth, at which the Show command would bring a notice. The only one
    // there is is already current, so the view gets no call.
    Ticks(6);
    EXPECT_TRUE(view.calls.empty());
}

TEST_F(NoticeTest, AFailedPageStaysParked)
{
    board.SetNotices("Uhttp://a/\t", 1);
    board.Tick();
    // The error parks the pane and switches the countdown off with -1. A browser may still report
    // its error page as complete, which must not switch it on again.
    board.NoticeNavigateError();
    EXPECT_EQ(view.calls.back(), "park");
    EXPECT_EQ(board.PaneShowCountdown, -1);
    board.NoticeDocumentComplete();  // the error page of the failed load
    // Five ticks outlast a countdown of 3, so a pane wrongly set going would have moved by now.
    Ticks(5);
    for (const auto& c : view.calls) EXPECT_NE(c, "pane in place");
}

TEST_F(NoticeTest, ASinglePictureShowsOnceAndAMissingOneShowsNothing)
{
    board.SetNotices("Fhttp://sponsor.example/\t", 1);
    board.Tick();
    // The board looks for the file itself and leaves the view alone when it is missing, so the bar
    // keeps what it had.
    EXPECT_EQ(view.calls, std::vector<std::string>{}) << "picture 1 is not in the cache";
    CachePicture(1);
    // Setting the list again starts the countdown over, this time with the picture in the cache.
    board.SetNotices("Fhttp://sponsor.example/\t", 1);
    board.Tick();
    EXPECT_EQ(view.calls, std::vector<std::string>{"picture 1"});
    EXPECT_EQ(view.trimIn, 2);
    board.MainWindowShown();
    // The fifth tick is the one at which the Show command takes effect, so the count is checked
    // after it has had its chance.
    Ticks(5);
    EXPECT_EQ(std::count(view.calls.begin(), view.calls.end(), "picture 1"), 1)
        << "the Show command does not reload it";
    // A click opens the picture's address; the next notice follows 2 seconds later.
    board.pbInfoBarClick();
    EXPECT_EQ(view.calls.back(), "open http://sponsor.example/");
    EXPECT_EQ(board.NoticeCountdown, 2);
}

TEST_F(NoticeTest, ThreeNoticesEachShowOnceARoundThenTheOrderStartsOver)
{
    WebSite2Url = "http://sorvel.example/2";
    // All three pictures are in the cache, so no turn is lost to a missing file.
    for (int k = 1; k <= 3; ++k) CachePicture(k);
    board.SetNotices("F1\tF2\tF3\t", 3);
    EXPECT_EQ(board.NoticeOrder(), (std::vector<int>{1, 2, 3}));
    // With three, two and one notices left, 2, 1, 0 are the highest draws possible and 0, 0, 0 the
    // lowest; 1, 1, 0 lies between. The rounds follow each other on one board, so the later ones
    // start from the order the earlier ones left.
    for (const std::vector<int>& draws :
         {std::vector<int>{2, 1, 0}, std::vector<int>{0, 0, 0}, std::vector<int>{1, 1, 0}}) {
        view.randoms = draws;
        std::set<int> shown;
        for (int i = 0; i < 3; ++i) {
            // Called directly, without ticks, so the draws alone decide which notice comes next.
            board.ShowNotice();
            shown.insert(board.CurrentNotice());
        }
        // Three shows giving three different numbers prove that none came twice in the round.
        EXPECT_EQ(shown, (std::set<int>{1, 2, 3})) << "draws " << draws[0] << draws[1] << draws[2];
        EXPECT_EQ(board.NoticeRemaining(), 3) << "the next round starts full";
    }
    // A click on a page notice opens the second site.
    board.SetNotices("Uhttp://p/\t", 1);
    // A page carries no address for a click, unlike a picture, so the click below goes to
    // WebSite2Url.
    board.Tick();
    board.pbInfoBarClick();
    EXPECT_EQ(view.calls.back(), "open http://sorvel.example/2");
}

TEST_F(NoticeTest, TheCountIsClampedToTheItemsThereAre)
{
    // The count comes with the report and may not match the list: 1000000 is cut to the 2 items
    // present, and -3 below becomes 0 even though there is an item.
    board.SetNotices("Uhttp://a/\tUhttp://b/\t", 1000000);
    EXPECT_EQ(board.NoticeCount(), 2);
    board.SetNotices("Uhttp://a/\t", -3);
    EXPECT_EQ(board.NoticeCount(), 0);
    // With a count of 0 the ticks find nothing to show, and the view is left alone.
    Ticks(2);
    EXPECT_TRUE(view.calls.empty());
    // A new report's single notice shows even though the last one was notice 1 too.
    board.SetNotices("Uhttp://a/\t", 1);
    board.Tick();
    board.SetNotices("Uhttp://b/\t", 1);
    board.Tick();
    EXPECT_EQ(view.calls, (std::vector<std::string>{"navigate http://a/", "navigate http://b/"}));
}

// ---- the bulletin's phases on a fake clock ----

namespace {

// The window as the phases move it; the fade timer runs on a clock the test advances.
class FakeBulletin final : public IBulletinView {
public:
    // Time is a plain number that moves in Run, so half a minute of bulletin takes no real time
    // and the events carry exact times.
    int nowMs = 0;
    int timerDueMs = -1;  // -1 off
    int interval = 0;
    bool shown = false, closed = false;
    int left = 0, top = 0, width = 0, height = 0;
    std::string url, caption;
    std::vector<std::pair<int, std::string>> events;  // time, what

    void Resize(int w, int h) override
    {
        width = w;
        height = h;
    }
    void Navigate(const std::string& u) override { url = u; }
    bool IsShown() const override { return shown; }
    void ShowInactive() override
    {
        shown = true;
        // The place is recorded at the moment of showing, which tells whether the window was put
        // in position before it appeared.
        events.push_back({nowMs, "shown at " + std::to_string(left) + "," + std::to_string(top)});
    }
    void Close() override
    {
        closed = true;
        shown = false;
        // A closed window has no timer, which also ends the loop in Run.
        timerDueMs = -1;
        events.push_back({nowMs, "closed"});
    }
    int Left() const override { return left; }
    int Top() const override { return top; }
    void MoveTo(int l, int t) override
    {
        left = l;
        top = t;
    }
    // The window manager's frame, known once the window shows.
    int frameExtra = 0;
    // The extra height is 0 until the window shows, so the logic has to ask again afterwards: the
    // first position cannot allow for it.
    int FrameExtraHeight() const override { return shown ? frameExtra : 0; }
    // The work area is 40 pixels lower than the screen, as with a panel at the bottom. The
    // difference tells which of the two a position was worked out from.
    TBounds WorkArea() const override { return {0, 0, 1920, 1040}; }
    TBounds ScreenArea() const override { return {0, 0, 1920, 1080}; }
    void StartTimer(int ms) override
    {
        interval = ms;
        // A start while the timer runs replaces the pending tick and counts the new interval from
        // now.
        timerDueMs = nowMs + ms;
    }
    void StopTimer() override { timerDueMs = -1; }
    void SetCaption(const std::string& c) override { caption = c; }

    // Runs the clock until the timer is off or limitMs has passed.
    void Run(TBulletinLogic& logic, int limitMs)
    {
        // The limit is a time on the clock, not a length, and a tick due exactly at it still runs:
        // Run(logic, 3000) includes the tick at 3000. A later call with a higher limit goes on
        // from there.
        while (timerDueMs >= 0 && timerDueMs <= limitMs) {
            nowMs = timerDueMs;
            timerDueMs = nowMs + interval;  // a repeating timer
            // The next tick is set before this call, so that a StopTimer, StartTimer or Close made
            // inside it has the last word.
            logic.tmrFadeTimer();
        }
    }
};

}  // namespace

TEST(BulletinPhases, Mode1SlidesInStaysAndSlidesOut)
{
    FakeBulletin view;
    view.frameExtra = 40;
    TBulletinLogic logic(view);
    logic.ShowBulletin(1, "http://site/b.html", "400,300,10");
    EXPECT_EQ(view.width, 400);
    EXPECT_EQ(view.height, 300);
    EXPECT_EQ(view.url, "http://site/b.html");
    EXPECT_FALSE(view.shown) << "not before the page has loaded";
    // The finished load starts the 3 second wait. Until it is over the window stays hidden, and
    // the title may still arrive.
    logic.BrowserDocumentComplete();
    logic.BrowserTitleChange("News");
    EXPECT_EQ(view.caption, "News");

    view.Run(logic, 3000);
    ASSERT_EQ(view.events.size(), 1u);
    // The window appears just past the right edge, at 1920, so that it can slide in. Its top is
    // 1040 - 300 = 740, as the frame is not known yet.
    EXPECT_EQ(view.events[0], (std::pair<int, std::string>{3000, "shown at 1920,740"}));
    // The slide takes 10 pixels every 10 ms: 40 steps from 3000 to 3400 bring it from 1920 to 1920
    // - 400 = 1520.
    view.Run(logic, 3400);
    EXPECT_EQ(view.left, 1520) << "in place after 40 steps of 10 pixels";
    // Once the window shows, the frame's 40 pixels count too, and the top moves up from 740 to
    // 700.
    EXPECT_EQ(view.top, 1040 - 300 - 40) << "its frame's bottom on the work area's, over no panel";
    EXPECT_EQ(logic.Phase(), TBulletinPhase::Stay);
    // The 10 seconds count from the end of the slide, 3400, and not from the showing, so the
    // window is still in place at 13400.
    view.Run(logic, 13400);
    EXPECT_EQ(view.left, 1520) << "stays 10 seconds";
    view.Run(logic, 13500);
    EXPECT_EQ(logic.Phase(), TBulletinPhase::SlideOut);
    EXPECT_GT(view.left, 1520);
    view.Run(logic, 20000);
    ASSERT_EQ(view.events.size(), 2u);
    EXPECT_EQ(view.events[1].second, "closed");
    // 13400 and another 40 steps of 10 ms make 13800. The margin allows for a tick or two at the
    // changes of phase.
    EXPECT_NEAR(view.events[1].first, 13800, 20);
}

TEST(BulletinPhases, ParametersAndModes)
{
    struct Case {
        const char* name;
        int mode;
        const char* params;
        // The size is in pixels and the stay in milliseconds, while the parameters give it in
        // seconds: 10 becomes 10000.
        int width, height, showTime;
        int closedAtMs;  // -1 stays open
    };
    // A width of 280 takes 280 / 10 = 28 steps of 10 ms, so sliding costs 280 ms each way. For a
    // stay of 3 seconds that gives 3000 + 280 + 3000 + 280 = 6560. The stay equals the wait there,
    // so a phase told by its interval would be mistaken.
    const Case cases[] = {
        // 3 s wait + 28 steps in, the stay, 28 steps out.
        {"not numbers: 280 x 250 for 30 s", 1, "abc", 280, 250, 30000, 3000 + 280 + 30000 + 280},
        {"a 3 s stay is a stay, not the wait", 1, "280,250,3", 280, 250, 3000,
         3000 + 280 + 3000 + 280},
        {"0 s means 30 s", 1, "280,250,0", 280, 250, 30000, 3000 + 280 + 30000 + 280},
        {"negative time means 30 s", 1, "280,250,-5", 280, 250, 30000, 3000 + 280 + 30000 + 280},
        {"mode 2 stays in the middle", 2, "400,300,10", 400, 300, 10000, -1},
        {"another mode closes", 5, "400,300,10", 400, 300, 10000, 3000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBulletin view;
        TBulletinLogic logic(view);
        logic.ShowBulletin(c.mode, "u", c.params);
        EXPECT_EQ(logic.Width(), c.width);
        EXPECT_EQ(logic.Height(), c.height);
        EXPECT_EQ(logic.ShowTime, c.showTime);
        logic.BrowserDocumentComplete();
        // 100 seconds are far beyond the longest case, 3000 + 280 + 30000 + 280 = 33560, so a
        // window still open then will stay.
        view.Run(logic, 100000);
        if (c.closedAtMs < 0) {
            EXPECT_FALSE(view.closed);
            EXPECT_TRUE(view.shown);
            // The middle is that of the whole screen, giving 760 and 390. The work area would have
            // given a top of 370.
            EXPECT_EQ(view.left, (1920 - 400) / 2);
            EXPECT_EQ(view.top, (1080 - 300) / 2);
        } else {
            ASSERT_TRUE(view.closed);
            // The closing is the last event recorded. For the unknown mode it comes at 3000, when
            // the wait ends, with no slide and no stay.
            EXPECT_NEAR(view.events.back().first, c.closedAtMs, 20);
        }
    }
}

TEST(BulletinPhases, APageLoadedAgainWhileShownChangesNothing)
{
    FakeBulletin view;
    TBulletinLogic logic(view);
    logic.ShowBulletin(2, "u", "");
    logic.BrowserDocumentComplete();
    // The tick at 3000 shows the window, and mode 2 then stops the timer, as nothing is left for
    // it to do.
    view.Run(logic, 3000);
    ASSERT_TRUE(view.shown);
    logic.ShowBulletin(2, "u2", "");
    logic.BrowserDocumentComplete();
    // The timer stays off: a load finished while the window shows does not start the wait again,
    // though the new address was navigated to.
    EXPECT_EQ(view.timerDueMs, -1);
    EXPECT_EQ(view.url, "u2");
}
