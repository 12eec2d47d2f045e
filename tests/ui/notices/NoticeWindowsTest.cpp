// The info bar with its notice pane and the bulletin window, offscreen, over a simple page viewer:
// what the user sees when notices and bulletins arrive.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include <filesystem>

#include "FakePageView.h"
#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "network/UpdateThreadUnit.h"
#include "support/TempDir.h"
#include "support/qt/QtWait.h"
#include "ui/notices/UpdateResultsService.h"
#include "ui/notices/WebHostPageView.h"
#include "ui/notices/frmBulletinU.h"

using namespace sorvel;
using sorvel::test::WaitFor;

namespace {

// Screenshots for a person to look at, when SORVEL_SCREENSHOTS names a folder.
void SaveShot(QWidget& w, const char* name)
{
    // Without the variable getenv gives null and nothing is written, so an ordinary run leaves no
    // pictures.
    if (const char* dir = std::getenv("SORVEL_SCREENSHOTS"))
        w.grab().save(QString(dir) + "/" + name + ".png");
}

// Writes a small page and returns its file address, the form in which a report names a page. The
// title matters for bulletins, whose window takes it as its caption.
std::string WritePage(const std::string& file, const std::string& title, const std::string& body)
{
    test::WriteBytes(file, "<html><head><title>" + title +
                               "</title></head><body style='margin:0;background:#17323a;"
                               "color:#e8f4f2;font-family:sans-serif'>" +
                               body + "</body></html>");
    return QUrl::fromLocalFile(QString::fromStdString(file)).toString().toStdString();
}

// Answers the service's questions with fixed values and ignores most requests. The bulletin calls
// are passed on to the real window functions, so a report here ends in a true frmBulletin.
class QuietUI final : public IUpdateResultsUI {
public:
    bool TrayIconVisible() const override { return false; }
    bool AutoUpdate() const override { return false; }
    void ShowBalloon(const std::string&) override {}
    void ShowInfo(const std::string&) override {}
    void ReloadTree() override {}
    int TreeNodeCount() const override { return 10; }
    void SaveTree() override {}
    void ClearUpdateMark() override {}
    void StartJob(uint8_t, bool) override {}
    void DataJobStarted() override {}
    bool IsNewProgramReady() override { return false; }
    std::string RunningProgramVersion() override { return ""; }
    std::string StagedProgramVersion() override { return ""; }
    void InstallProgramUpdate(bool) override {}
    void SetVersionCaption(const std::string&) override {}
    void OpenURL(const std::string& url) override { opened = url; }
    void ShowBulletin(int mode, const std::string& url, const std::string& params) override
    {
        // The callback looks up OnBulletinDestroyed when the window goes, not when it is made, so
        // a handler set in between is used and an empty one is skipped.
        ShowBulletinWindow(
            bulletinPages,
            [this] {
                if (OnBulletinDestroyed) OnBulletinDestroyed();
            },
            mode, url, params);
    }
    void CloseBulletin() override { CloseBulletinWindow(); }
    std::string opened;
    TPageViewMaker bulletinPages = test::FakePages();
};

// Builds the real service over a real info bar. Pages come from the makers given, so the same
// set-up serves the text browser and the embedded one. The tests call Tick themselves, which keeps
// the notice countdowns out of real time.
struct NoticeWindowsBase {
    test::TempDir dir;
    QWidget mainWindow;
    TInfoBar* bar = nullptr;
    QuietUI* ui = nullptr;
    std::vector<std::string> opened;
    int trimIn = 0;  // the working-set countdown last asked for
    std::unique_ptr<TUpdateResultsService> service;

    explicit NoticeWindowsBase(TPageViewMaker noticePages, TPageViewMaker bulletinPages)
    {
        // The cache path is asked for after the application path is set, so that the folder is
        // made inside the temporary directory.
        SetAppPathForTesting(dir.Path());
        std::filesystem::create_directories(GetCachePath());
        mainWindow.setStyleSheet("background:#202428");
        mainWindow.resize(420, 120);
        auto* layout = new QVBoxLayout(&mainWindow);
        layout->addStretch();
        // The main window is the bar's parent and deletes it; the bar member is just a way to
        // reach it.
        bar = new TInfoBar(std::move(noticePages), &mainWindow);
        bar->setFixedSize(400, 60);
        layout->addWidget(bar, 0, Qt::AlignHCenter);
        TUpdateResultsService::Services s;
        auto quiet = std::make_unique<QuietUI>();
        // The plain pointer is taken before the move below, which makes the service the owner. It
        // is good for as long as the service lives.
        ui = quiet.get();
        ui->bulletinPages = std::move(bulletinPages);
        s.ui = std::move(quiet);
        s.infoBar = bar;
        s.openUrl = [this](const std::string& url) { opened.push_back(url); };
        s.trimWorkingSetIn = [this](int ticks) { trimIn = ticks; };
        service = std::make_unique<TUpdateResultsService>(std::move(s));
        mainWindow.show();
    }
    // The service holds a pointer to the bar, so it goes first, while the main window and its
    // children still exist.
    ~NoticeWindowsBase() { service.reset(); }
};

struct NoticeWindowsTest : NoticeWindowsBase, testing::Test {
    NoticeWindowsTest() : NoticeWindowsBase(test::FakePages(), test::FakePages()) {}
};

// The program's own page display: the embedded browser.
struct BrowserNoticeTest : NoticeWindowsBase, testing::Test {
    // The same makers as the program's go in here, so loads take real time and the waits in these
    // tests are longer.
    BrowserNoticeTest() : NoticeWindowsBase(NoticePanePages(), BulletinPages()) {}
};

}  // namespace

TEST_F(NoticeWindowsTest, APageNoticeComesIntoTheBarOnlyAfterItLoaded)
{
    const std::string page = WritePage(dir.Path() + "notice.html", "Notice",
                                       "<p style='font-size:15px;padding:8px 12px'>"
                                       "<b>Late-night jazz</b> &mdash; new stations this week</p>");
    // The record carries the number of notices, then a list in which U marks a page, the address
    // follows and a tab ends the item.
    service->ThreadsManagerUpdate(umNotices, usDone, {1, "", "U" + page + "\t"});
    EXPECT_FALSE(bar->isVisible());
    // The report shows nothing by itself: the first tick after it creates the pane and starts the
    // load.
    service->Tick();
    ASSERT_TRUE(bar->PaneExists());
    EXPECT_FALSE(bar->PaneInPlace()) << "parked while it loads";
    // The finished load sets the countdown to 3. It falls by ticks and not by time, so the value
    // is still 3 when the wait sees it: two ticks leave 1 and the third moves the pane.
    ASSERT_TRUE(WaitFor([&] { return service->Notices().PaneShowCountdown == 3; }));
    service->Tick();
    service->Tick();
    EXPECT_FALSE(bar->PaneInPlace());
    service->Tick();
    EXPECT_TRUE(bar->PaneInPlace());
    EXPECT_TRUE(bar->isVisible());
    SaveShot(mainWindow, "notice-pane");
    // Moving the pane into place asks for the trim 2 ticks later, replacing the longer countdowns
    // asked for during the load.
    EXPECT_EQ(trimIn, 2);

    // A notice page that fails leaves the bar showing what it showed.
    service->ThreadsManagerUpdate(umNotices, usDone, {1, "", "U" + page + ".missing\t"});
    // This tick navigates to a file that does not exist. The view reports the error from the event
    // loop, and -1 means that no move into place is pending.
    service->Tick();
    ASSERT_TRUE(WaitFor([&] { return service->Notices().PaneShowCountdown == -1; }));
    EXPECT_FALSE(bar->PaneInPlace());
}

TEST_F(NoticeWindowsTest, APictureNoticeShowsAtOnceAndAClickOpensItsAddress)
{
    QImage banner(400, 60, QImage::Format_RGB32);
    banner.fill(QColor(0x1d, 0x6f, 0x6a));
    {
        QPainter p(&banner);
        p.setPen(Qt::white);
        p.setFont(QFont("Sans", 14, QFont::Bold));
        p.drawText(banner.rect(), Qt::AlignCenter, "Sponsor: Loopback FM");
    }
    // A picture notice is looked up in the cache under its number, here 1. The name has no
    // extension to tell the format, so JPG is given.
    ASSERT_TRUE(banner.save(QString::fromStdString(GetCachePath() + "1"), "JPG"));
    // F marks a picture; the address after it is what a click opens, not where the picture comes
    // from.
    service->ThreadsManagerUpdate(umNotices, usDone, {1, "", "Fhttp://sponsor.example/\t"});
    service->Tick();
    EXPECT_TRUE(bar->HasPicture());
    EXPECT_TRUE(bar->isVisible());
    // Banner and bar are both 400 by 60, so pixel (5, 5) is the same point in both, in the plain
    // ground away from the centred text.
    const QImage shown = bar->grab().toImage();
    // The picture went through JPEG, whose decoder may round a level apart on another
    // processor: its colour is compared within a few levels.
    EXPECT_NEAR(QColor(shown.pixel(5, 5)).green(), QColor(banner.pixel(5, 5)).green(), 4);
    SaveShot(mainWindow, "notice-picture");
    bar->OnClick();
    EXPECT_EQ(opened, std::vector<std::string>{"http://sponsor.example/"});
}

TEST_F(NoticeWindowsTest, TheBulletinAppearsAfterItsPageLoadedThenSlidesAwayAndIsFreed)
{
    const std::string page = WritePage(
        dir.Path() + "bulletin.html", "Sorvel news",
        "<div style='padding:14px'><h3 style='margin:0 0 8px 0;color:#7fe0d2'>New this week</h3>"
        "<p>Forty new stations in the jazz and classical groups, and a lighter skin.</p>"
        "<p style='color:#9fb8b4'>Update your station data from the Tools menu.</p></div>");
    // The parameters are width, height and seconds to stay. One second lets the test watch the
    // whole life of the window.
    service->ThreadsManagerUpdate(umInfo, usDone, {1, "320,200,1", page});
    // The window exists at once but hidden, since its page has yet to load. The caller can
    // therefore hold a bulletin that is not on screen.
    ASSERT_NE(frmBulletin, nullptr);
    EXPECT_FALSE(frmBulletin->isVisible());
    EXPECT_TRUE(frmBulletin->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(frmBulletin->parentWidget(), nullptr);
    // The window clears frmBulletin when it is freed, so the waits test the pointer again on each
    // poll. The 6 seconds leave room for the 3 second pause between load and showing.
    ASSERT_TRUE(WaitFor([&] { return frmBulletin && frmBulletin->isVisible(); }, 6000));
    EXPECT_EQ(frmBulletin->windowTitle(), "Sorvel news");
    EXPECT_EQ(frmBulletin->size(), QSize(320, 200));
    ASSERT_TRUE(WaitFor(
        [&] { return frmBulletin && frmBulletin->Logic().Phase() == TBulletinPhase::Stay; }));
    SaveShot(*frmBulletin, "bulletin");
    // After its second of stay the window slides out over its 320 pixels and closes; the global
    // pointer turning null is the sign that it was freed.
    ASSERT_TRUE(WaitFor([&] { return frmBulletin == nullptr; }, 6000)) << "not freed";
    // The window's end reaches the service through OnBulletinDestroyed, which asks for a trim one
    // tick later.
    EXPECT_EQ(trimIn, 1);
}

TEST_F(NoticeWindowsTest, TheCloseTakesTheBulletinWithIt)
{
    const std::string page = WritePage(dir.Path() + "b.html", "B", "<p>b</p>");
    // Mode 2 has no end of its own: the window stays until somebody closes it, so its going can be
    // put down to CloseDown.
    service->ThreadsManagerUpdate(umInfo, usDone, {2, "", page});
    ASSERT_NE(frmBulletin, nullptr);
    service->CloseDown();
    // The pointer is null as soon as CloseDown returns, with no turn of the event loop in between.
    EXPECT_EQ(frmBulletin, nullptr);
    service->ThreadsManagerUpdate(umInfo, usDone, {2, "", page});
    EXPECT_EQ(frmBulletin, nullptr) << "a report after the close";
}

TEST_F(BrowserNoticeTest, TheBrowserShowsTheNoticePageAndTheBulletin)
{
    const std::string notice =
        WritePage(dir.Path() + "notice.html", "Notice",
                  "<p style='font-size:15px;padding:8px 12px;margin:0'>"
                  "<b>Late-night jazz</b> &mdash; new stations this week</p>");
    service->ThreadsManagerUpdate(umNotices, usDone, {1, "", "U" + notice + "\t"});
    service->Tick();
    // The browser loads in its own time, so the test waits for the countdown to start before it
    // ticks; earlier ticks would not bring the pane nearer.
    ASSERT_TRUE(WaitFor([&] { return service->Notices().PaneShowCountdown == 3; }, 20000))
        << "the notice page never loaded";
    for (int i = 0; i < 3; ++i) service->Tick();
    EXPECT_TRUE(bar->PaneInPlace());
    // The page paints some frames after it has loaded.
    WaitFor([] { return false; }, 500);
    SaveShot(mainWindow, "browser-notice-pane");

    const std::string bulletin = WritePage(
        dir.Path() + "bulletin.html", "Sorvel news",
        "<div style='padding:14px'><h3 style='margin:0 0 8px 0;color:#7fe0d2'>New this week</h3>"
        "<p>Forty new stations in the jazz and classical groups, and a lighter skin.</p></div>");
    // Mode 2 keeps the bulletin open whatever its stay of 5 seconds says, so the picture below can
    // be taken without haste.
    service->ThreadsManagerUpdate(umInfo, usDone, {2, "360,220,5", bulletin});
    ASSERT_TRUE(WaitFor([&] { return frmBulletin && frmBulletin->isVisible(); }, 20000));
    EXPECT_EQ(frmBulletin->windowTitle(), "Sorvel news");
    WaitFor([] { return false; }, 500);
    SaveShot(*frmBulletin, "browser-bulletin");
    service->CloseDown();
    EXPECT_EQ(frmBulletin, nullptr);
}

TEST_F(BrowserNoticeTest, ABulletinWhosePageFailsIsNeverShown)
{
    service->ThreadsManagerUpdate(
        umInfo, usDone,
        {1, "",
         QUrl::fromLocalFile(QString::fromStdString(dir.Path() + "missing.html"))
             .toString()
             .toStdString()});
    ASSERT_NE(frmBulletin, nullptr);
    // A page that loads is shown 3 seconds later. Waiting 4.5 seconds goes past that point, so a
    // hidden window now means the failure held it back and not the pause.
    WaitFor([] { return false; }, 4500);
    ASSERT_NE(frmBulletin, nullptr);
    EXPECT_FALSE(frmBulletin->isVisible());
    // The failed bulletin does not free itself in that time; the close takes it away before the
    // fixture goes.
    service->CloseDown();
}
