/*
 * Carries the update jobs' reports to the program's windows and the user's answers back to the
 * jobs. A report goes from the threads manager's OnUpdate to the results service, which acts
 * through TProgramUpdateUI on the main window, the tree, the tray, the bulletin and the
 * self-update. BindUpdateResults connects these once both windows exist; the jobs manager must
 * exist by then too, or no report is connected.
 */
#include "app/PlayerUpdates.h"

#include <QCoreApplication>
#include <QLabel>

#include "platform/QtChildProcesses.h"

#include "browser/PageModule.h"
#include "foundation/CommonUQt.h"
#include "foundation/Funs.h"
#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "network/SelfUpdateU.h"
#include "network/ThreadsManagerU.h"
#include "platform/DateTime.h"
#include "ui/notices/PageView.h"
#include "ui/notices/UpdateResultsService.h"
#include "ui/notices/frmBulletinU.h"

namespace sorvel {

namespace {

// The main window's part in the self-update: it saves what the new program starts from, and once
// that runs it closes down and the application ends.
class TMainHandOver final : public IHandOverWindow {
public:
    explicit TMainHandOver(TfrmMain& main) : main_(main) {}
    QWidget* Owner() override { return &main_; }
    void SaveState() override { main_.Logic().SaveState(); }
    void CloseDown() override { main_.Logic().CloseDown(); }
    // Only asks the event loop to end; the caller still gets control back and finishes its own
    // work.
    void Terminate() override { QCoreApplication::quit(); }

private:
    TfrmMain& main_;
};

// Page displays over the page module, which is loaded when the first page is shown.
TPageViewMaker ModulePages(bool noticePane)
{
    // The module is asked for at each call, not when the maker is built. Without a module the
    // result is null, so a caller must be ready to have no page display.
    return [noticePane](QWidget* parent) -> std::unique_ptr<IPageView> {
        IPageModule* pages = PageModule();
        return pages ? pages->CreatePageView(parent, noticePane) : nullptr;
    };
}

class TProgramUpdateUI final : public IUpdateResultsUI {
public:
    TProgramUpdateUI(TfrmMain& main, TfrmPlayList& list, TPageViewMaker pages)
        : main_(main),
          list_(list),
          pages_(std::move(pages)),
          handOverWindow_(main),
          handOver_(handOverWindow_, processes_, AppPath)
    {
    }
    // The bulletin's callback captures this object, so the window is closed while the members are
    // still there.
    ~TProgramUpdateUI() override { CloseBulletinWindow(); }

    // The option alone is not enough: with it on but no icon actually shown, the answer is false.
    bool TrayIconVisible() const override
    {
        return main_.Logic().Settings().Options.TrayIconVisible &&
               main_.Logic().Services().Tray->IsShown();
    }
    bool AutoUpdate() const override { return main_.Logic().Settings().Options.AutoUpdate; }
    void ShowBalloon(const std::string& text) override
    {
        // Without an icon to show it at, a balloon would go unseen.
        if (!main_.Logic().Services().Tray->IsShown()) return ShowInfo(text);
        main_.Logic().Services().Tray->ShowBalloon(
            UIStr[1] + "-" + main_.windowTitle().toStdString(), text);
    }
    // The qualifier picks the free function; ShowBalloon's fallback comes through here and so gets
    // the main window as its parent too.
    void ShowInfo(const std::string& text) override { sorvel::ShowInfo(text, &main_); }
    void ReloadTree() override { list_.ReloadTree(-1, -1); }
    int TreeNodeCount() const override { return list_.Tree().Items().Count(); }
    void SaveTree() override { list_.SaveTree(); }
    void ClearUpdateMark() override { list_.ClearUpdateMark(); }
    void StartJob(uint8_t mode, bool force) override
    {
        // The manager is looked up at each call; once it is gone, a request is dropped.
        if (TThreadsManager* jobs = ThreadsManager()) jobs->StartJob(mode, force);
    }
    void DataJobStarted() override
    {
        main_.Logic().Services().Scheduler->DataJobStarted(NowLocal());
    }
    bool IsNewProgramReady() override { return sorvel::IsNewProgramReady(); }
    std::string RunningProgramVersion() override { return ProgramVersion(); }
    std::string StagedProgramVersion() override
    {
        // Read from the staged file, while RunningProgramVersion tells of this process: the two
        // differ when an update is waiting.
        return GetFileVersionStr(StagedProgramFileName(AppPath));
    }
    void InstallProgramUpdate(bool mandatory) override { handOver_.Install(mandatory); }
    // The pid comes from the new copy itself, through the instance server's OnRunning, after
    // Install has begun the hand-over.
    void NewProgramRuns(int pid) override { handOver_.NewProgramRuns(pid); }
    void SetVersionCaption(const std::string& caption) override
    {
        // The label stays hidden; its caption is what a click on it offers.
        auto* label = main_.findChild<QLabel*>("lblVersion");
        // Made on first use and found by its name later, so repeated captions change one label,
        // which the main window owns.
        if (!label) {
            label = new QLabel(&main_);
            label->setObjectName("lblVersion");
            label->hide();
        }
        label->setText(QString::fromStdString(caption));
    }
    void OpenURL(const std::string& url) override { sorvel::OpenURL(url); }
    void ShowBulletin(int mode, const std::string& url, const std::string& params) override
    {
        ShowBulletinWindow(
            pages_,
            [this] {
                // Read when the bulletin goes, not when it opens: a handler set in between is
                // still called, and an empty one is skipped.
                if (OnBulletinDestroyed) OnBulletinDestroyed();
            },
            mode, url, params);
    }
    void CloseBulletin() override { CloseBulletinWindow(); }

private:
    TfrmMain& main_;
    TfrmPlayList& list_;
    TPageViewMaker pages_;
    TMainHandOver handOverWindow_;
    QtChildProcesses processes_;
    // Built from the window adapter and the process starter above, so it stays declared after
    // them.
    TProgramHandOver handOver_;
};

}  // namespace

void BindUpdateResults(TfrmMain& main, TfrmPlayList& list)
{
    // The info bar lies on the main window's face where the skin puts it.
    auto* infoBar = new TInfoBar(ModulePages(true), &main);
    main.SetInfoBar(infoBar);

    TUpdateResultsService::Services s;
    s.ui = std::make_unique<TProgramUpdateUI>(main, list, ModulePages(false));
    s.infoBar = infoBar;
    s.openUrl = [](const std::string& url) { OpenURL(url); };
    // Looks the scheduler up when called, so replacing that service later leaves no stale pointer
    // here.
    s.trimWorkingSetIn = [&main](int ticks) {
        main.Logic().Services().Scheduler->TrimWorkingSetIn(ticks);
    };
    auto service = std::make_unique<TUpdateResultsService>(std::move(s));
    if (TThreadsManager* jobs = ThreadsManager()) {
        TUpdateResultsService* results = service.get();
        // Holds a plain pointer, which stays valid when the service is moved into its slot below.
        // The jobs must stop before the main window frees the service, as the program's destructor
        // does by freeing the manager first.
        jobs->OnUpdate = [results](TUpdateThread*, uint8_t mode, uint8_t status,
                                   const TUpdateFileRec& info) {
            results->ThreadsManagerUpdate(mode, status, info);
        };
    }
    main.Logic().Services().UpdateResults = std::move(service);
}

}  // namespace sorvel
